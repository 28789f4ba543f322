#!/bin/bash
# Runs cups_check against a private CUPS server: its own configuration, spool
# and socket in a temporary folder, nothing of the system's CUPS touched. A
# queue with the cups-pdf driver description is created with lpadmin and made
# the default (its device is /dev/null: our own server may allow that);
# the queue is disabled so jobs stay in the spool where we can see them.
#
#   tests/cups/run-cups-check.sh <path-to-cups_check> [<path-to-rvl> [<path-to-tool_print_check>]]
#
# KEEP_CUPS_DIR=1 keeps the folder (configuration and logs) for a look.
# Needs the Debian packages cups and printer-driver-cups-pdf (in
# tools/packages.txt), and poppler-utils to read the printed PDF; exits 77, which CTest reports as skipped, when they are
# missing.
set -u
check=${1:?usage: run-cups-check.sh <cups_check executable>}
export PATH=$PATH:/usr/sbin:/sbin
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
if [ ! -x "$cupsd" ] || ! command -v lpadmin >/dev/null || [ ! -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
  echo "cupsd, lpadmin or the cups-pdf driver is not installed: skipped"
  exit 77
fi
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

dir=$(mktemp -d /tmp/lumeno-cups.XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  if [ -n "${KEEP_CUPS_DIR:-}" ]; then echo "kept $dir"; else rm -rf "$dir"; fi
}
trap cleanup EXIT
mkdir -p "$dir"/{spool/tmp,cache,state,log,ppd,home,run}
chmod 700 "$dir/run"

cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel warn
# Job files are written at once, so the check can read them.
DirtyCleanInterval 0
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
EOF

# Clients (libcups, Qt, lpadmin) talk to our socket only, with no per-user
# defaults of the caller leaking in.
export CUPS_SERVER=$dir/cups.sock HOME=$dir/home
unset PRINTER LPDEST
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$dir/run

"$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
pid=$!
running() { [ -S "$dir/cups.sock" ] && lpstat -r 2>/dev/null | grep -q 'is running'; }
for _ in $(seq 100); do
  running && break
  sleep 0.1
done
if ! running; then
  echo "private cupsd did not start"; cat "$dir/log/error_log" 2>/dev/null
  exit 1
fi

queue=LumenoCheck
lpadmin -p "$queue" -E -v file:///dev/null -P "$ppd" -o PageSize=A4 || exit 1
lpadmin -d "$queue" || exit 1
cupsdisable "$queue" || exit 1

# A second queue with paper sources (the same description plus an input
# slot choice) that prints landscape by default.
trays=LumenoTrays
# Its A4 leaves 5 mm left and right, 15 mm at the top and 10 mm at the bottom
# unprintable.
{ sed 's|^\*ImageableArea A4/A4: .*|*ImageableArea A4/A4: "14.17 28.35 580.83 799.48"|' "$ppd"; cat <<'EOF'
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Auto
*InputSlot Auto/Automatic: ""
*InputSlot Upper/Upper Tray: ""
*InputSlot Lower/Lower Tray: ""
*InputSlot Manual/Manual Feed: ""
*CloseUI: *InputSlot
EOF
} >"$dir/trays.ppd"
lpadmin -p "$trays" -E -v file:///dev/null -P "$dir/trays.ppd" -o orientation-requested-default=4 || exit 1
cupsdisable "$trays" || exit 1

rc=0
"$check" server "$queue" "$trays" "$dir/out.pdf" || rc=1
if command -v pdfinfo >/dev/null && [ -f "$dir/out.pdf" ]; then
  size=$(pdfinfo "$dir/out.pdf" | sed -n 's/^Page size: *//p')
  case "$size" in
    *"(A4)"*) echo "ok: printed page is $size" ;;
    *) echo "FAIL: printed page is $size"; rc=1 ;;
  esac
  # The block drawn at 36..72 x 36..54 points is where the canvas put it.
  if command -v pdftoppm >/dev/null && command -v convert >/dev/null; then
    pdftoppm -r 72 -gray -png -singlefile "$dir/out.pdf" "$dir/page"
    inside=$(convert "$dir/page.png" -format '%[fx:int(255*p{54,45})]' info:)
    outside=$(convert "$dir/page.png" -format '%[fx:int(255*p{90,45})]' info:)
    if [ "$inside" -lt 64 ] && [ "$outside" -gt 192 ]; then
      echo "ok: the drawn block is in place"
    else
      echo "FAIL: block grey levels inside $inside, outside $outside"; rc=1
    fi
  fi
fi
jobs=$(lpstat -o "$queue" | wc -l)
if [ "$jobs" -eq 1 ]; then echo "ok: raw job is in the spool"; else echo "FAIL: $jobs jobs in the spool"; rc=1; fi
# The tray queue's job asks for the lower tray.
if grep -aq 'media-source.*bottom' "$dir"/spool/c00002; then
  echo "ok: the tray queue's job asks for the bottom source"
else
  echo "FAIL: the tray queue's job has no bottom source"; rc=1
fi
if cmp -s <(printf '\033@RAW CHECK\r\n\f') "$dir"/spool/d00001-001; then
  echo "ok: raw job holds the bytes unchanged"
else
  echo "FAIL: raw job bytes differ"; rc=1
fi

# The command line sees the same list.
if [ -n "${2:-}" ]; then
  listing=$("$2" printers --all 2>/dev/null)
  echo "$listing"
  if grep -q "^\* $queue  file:///dev/null\$" <<<"$listing" && grep -q " 9=A4," <<<"$listing"; then
    echo "ok: rvl printers lists $queue as current with A4 as 9"
  else
    echo "FAIL: rvl printers printed:"; echo "$listing"; rc=1
  fi
fi

# rvl print sends built pages to the queue: the job that arrives is a PDF
# with the pages asked for, at the pages' paper size, with the names as text.
if [ -n "${2:-}" ]; then
  if command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null; then
    certs=$(cd "$(dirname "$0")/../data/prepared" && pwd)/certificates.rvp
    check_job() {  # <what> <expected pages> <expected names, one per line>
      job=$(ls -t "$dir"/spool/d* | head -1)
      pages=$(pdfinfo "$job" 2>/dev/null | sed -n 's/^Pages: *//p')
      size=$(pdfinfo "$job" 2>/dev/null | sed -n 's/^Page size: *//p')
      names=$(pdftotext "$job" - 2>/dev/null | grep -E '张三|李四|王五' | tr '\n' ' ')
      # 340 x 240 mm is 963.8 x 680.3 points.
      if [ "$pages" = "$2" ] && [[ "$size" == "964 x 680 pts"* ]] && [ "$names" = "$3" ]; then
        echo "ok: $1: $pages pages of $size with $names"
      else
        echo "FAIL: $1: pages '$pages', size '$size', names '$names'"; rc=1
      fi
    }
    if "$2" print "$certs" --printer "$queue" --pages 2-; then
      check_job "rvl print --pages 2-" 2 "李四 王五 "
    else
      echo "FAIL: rvl print exited with $?"; rc=1
    fi
    if "$2" print "$certs" --copies 2 --collate --reverse --odd; then
      check_job "rvl print --copies 2 --collate --reverse --odd" 4 "王五 张三 王五 张三 "
    else
      echo "FAIL: rvl print (copies) exited with $?"; rc=1
    fi
    if "$2" print "$certs" --printer NoSuchQueue 2>/dev/null; then
      echo "FAIL: rvl print to a missing queue succeeded"; rc=1
    else
      echo "ok: rvl print to a missing queue fails"
    fi
    # Copies without --collate: one document whose copies the print system
    # makes page by page (the job used to say Collate=True).
    if "$2" print "$certs" --pages 1-2 --copies 2; then
      check_job "rvl print --copies 2" 2 "张三 李四 "
      attrs=$("$check" job "$queue")
      copies=$(sed -n 's/^copies=//p' <<<"$attrs")
      handling=$(sed -n 's/^multiple-document-handling=//p' <<<"$attrs")
      collate=$(sed -n 's/^Collate=//p' <<<"$attrs")
      if [ "$copies" = 2 ] && [ "$handling" = separate-documents-uncollated-copies ] && [ "${collate,,}" != true ]; then
        echo "ok: uncollated copies: copies=$copies, $handling, Collate=$collate"
      else
        echo "FAIL: uncollated copies: copies='$copies' handling='$handling' Collate='$collate'"; rc=1
      fi
    else
      echo "FAIL: rvl print --copies 2 exited with $?"; rc=1
    fi
    # Nothing printed is no success: a range naming no page, a queue that
    # rejects jobs. Neither leaves a job.
    jobs_before=$(lpstat -W all -o "$queue" | wc -l)
    for range in 0 5-9; do
      if "$2" print "$certs" --pages "$range" 2>"$dir/print.err"; then
        echo "FAIL: rvl print --pages $range succeeded"; rc=1
      elif grep -q 'name no page' "$dir/print.err"; then
        echo "ok: rvl print --pages $range fails: $(cat "$dir/print.err")"
      else
        echo "FAIL: rvl print --pages $range said: $(cat "$dir/print.err")"; rc=1
      fi
    done
    cupsreject "$queue"
    if "$2" print "$certs" 2>"$dir/print.err" >"$dir/print.out"; then
      echo "FAIL: rvl print to a queue rejecting jobs succeeded"; rc=1
    elif grep -q '打印失败：.*not accepting jobs' "$dir/print.err" && [ ! -s "$dir/print.out" ]; then
      echo "ok: a queue rejecting jobs: $(cat "$dir/print.err")"
    else
      echo "FAIL: a queue rejecting jobs: $(cat "$dir/print.err" "$dir/print.out")"; rc=1
    fi
    cupsaccept "$queue"
    jobs_after=$(lpstat -W all -o "$queue" | wc -l)
    if [ "$jobs_after" -ne "$jobs_before" ]; then echo "FAIL: $jobs_before -> $jobs_after jobs"; rc=1; fi
  else
    echo "pdfinfo or pdftotext (poppler-utils) is not installed: rvl print not checked"
  fi
fi

# A dot-matrix invoice (30 rows on the character grid) printed as drawn
# arrives as a PDF of one page on the page's paper (A4, which the grid's 83
# x 66 cells round) with the rows and the total as text; printed with
# --dot-matrix it arrives as the characters themselves: the printer reset
# where the title row starts, the total on its row, a form feed at the end.
if [ -n "${2:-}" ] && command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null; then
  dmp=$(cd "$(dirname "$0")/../data/dmp" && pwd)
  if "$2" print "$dmp/invoice.rvt" --csv "$dmp/invoice.csv" --printer "$queue" >/dev/null; then
    job=$(ls -t "$dir"/spool/d* | head -1)
    pages=$(pdfinfo "$job" 2>/dev/null | sed -n 's/^Pages: *//p')
    size=$(pdfinfo "$job" 2>/dev/null | sed -n 's/^Page size: *//p')
    text=$(pdftotext -layout "$job" - 2>/dev/null)
    if [ "$pages" = 1 ] && [[ "$size" == *"(A4)"* ]] && grep -q '38061.70' <<<"$text" &&
       grep -q '锯条（大）' <<<"$text"; then
      echo "ok: the dot-matrix invoice printed as drawn: $pages page of $size"
    else
      echo "FAIL: the dot-matrix invoice as drawn: pages '$pages', size '$size'"; rc=1
    fi
  else
    echo "FAIL: rvl print of the dot-matrix invoice exited with $?"; rc=1
  fi
  if "$2" print "$dmp/invoice.rvt" --csv "$dmp/invoice.csv" --printer "$queue" --dot-matrix >/dev/null; then
    job=$(ls -t "$dir"/spool/d* | head -1)
    if grep -aq $'^ \033@' "$job" && [ "$(tail -c 1 "$job")" = $'\f' ] &&
       grep -aq '合计.*38061\.70|' "$job" && [ "$(grep -ac '|' "$job")" -ge 30 ]; then
      echo "ok: the dot-matrix invoice printed as characters: $(wc -c <"$job") bytes"
    else
      echo "FAIL: the dot-matrix invoice as characters:"; head -c 600 "$job"; rc=1
    fi
  else
    echo "FAIL: rvl print --dot-matrix exited with $?"; rc=1
  fi
fi

# The certificate tool: names imported from a workbook, previewed and printed
# through the print dialog to the queue chosen there. The job holds one page
# per name, each name as text.
if [ -n "${3:-}" ] && command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null; then
  work="$dir/tool"
  mkdir -p "$work"
  book=$(cd "$(dirname "$0")/../data" && pwd)/names_rare.xls
  before=$(ls "$dir"/spool/d* 2>/dev/null | wc -l)
  if "$3" "$queue" "$work" "$book" >"$dir/tool.log" 2>&1; then
    cat "$dir/tool.log" | grep -v '^font:'
    after=$(ls "$dir"/spool/d* 2>/dev/null | wc -l)
    job=$(ls -t "$dir"/spool/d* | head -1)
    pages=$(pdfinfo "$job" 2>/dev/null | sed -n 's/^Pages: *//p')
    text=$(pdftotext "$job" - 2>/dev/null)
    missing=
    for name in 张三 李四 王喆 赵六 陈晓明; do grep -q "$name" <<<"$text" || missing="$missing $name"; done
    if [ "$after" -eq $((before + 1)) ] && [ "$pages" = 5 ] && [ -z "$missing" ]; then
      echo "ok: the tool printed 5 certificates to $queue with every name"
    else
      echo "FAIL: the tool's job: jobs $before -> $after, pages '$pages', missing names:$missing"; rc=1
    fi
  else
    echo "FAIL: tool_print_check:"; cat "$dir/tool.log"; rc=1
  fi
fi

# Pre-printed paper: the calibration page printed with an offset of 3 mm
# right and 3 mm down lands 3 mm (8.5 points) off the one printed without,
# as the PDF the queue receives shows (the word "X20" by the cross 20 mm in).
if command -v pdftotext >/dev/null; then
  word_at() {  # <pdf> -> "xMin yMin" of the first word X20
    pdftotext -bbox "$1" - 2>/dev/null | grep -m1 '>X20<' | sed 's/.*xMin="\([0-9.]*\)" yMin="\([0-9.]*\)".*/\1 \2/'
  }
  export XDG_CONFIG_HOME="$dir/home/.config"  # the offsets are kept in the private home
  if "$check" calibrate "$queue" 3 3 && shifted=$(word_at "$(ls -t "$dir"/spool/d* | head -1)") &&
     "$check" calibrate "$queue" 0 0 && plain=$(word_at "$(ls -t "$dir"/spool/d* | head -1)") &&
     [ -n "$shifted" ] && [ -n "$plain" ]; then
    if awk -v a="$plain" -v b="$shifted" 'BEGIN { split(a, p, " "); split(b, s, " ");
        dx = s[1] - p[1]; dy = s[2] - p[2]; exit !(dx > 8.3 && dx < 8.7 && dy > 8.3 && dy < 8.7) }'; then
      echo "ok: the calibration page with a 3 mm offset lands 3 mm off: X20 at $plain, then $shifted"
    else
      echo "FAIL: calibration page: X20 at $plain without the offset, $shifted with 3 mm"; rc=1
    fi
  else
    echo "FAIL: the calibration page was not printed ('$plain' / '$shifted')"; rc=1
  fi
fi

# A print stopped by a signal (SIGTERM: a background job of a script ignores
# SIGINT), or by the server going away while the pages
# are drawn, leaves no spool file and reports no success. 300 certificates
# take long enough to draw to step in once the spool file shows.
if [ -n "${2:-}" ]; then
  spool="$dir/rvltmp"
  mkdir -p "$spool"
  { echo 姓名; for i in $(seq 300); do echo "名$i"; done; } >"$dir/many.csv"
  "$2" build "$(dirname "$0")/../../app/zhengshu.rvt" --csv "$dir/many.csv" -o "$dir/many.rvp" || rc=1
  interrupted_print() {  # <what> <action once the spool file shows>
    TMPDIR="$spool" "$2" print "$dir/many.rvp" --printer "$queue" >"$dir/stop.out" 2>"$dir/stop.err" &
    local rvl=$! seen=
    for _ in $(seq 1200); do
      if compgen -G "$spool/lumeno-print-*" >/dev/null; then seen=1; break; fi
      sleep 0.05
    done
    eval "$3"
    wait "$rvl"; local code=$?
    left=$(ls "$spool")
    if [ -n "$seen" ] && [ "$code" -ne 0 ] && [ -z "$left" ] && [ ! -s "$dir/stop.out" ]; then
      echo "ok: $1: exit $code, nothing left in the spool folder $(head -c 200 "$dir/stop.err")"
    else
      echo "FAIL: $1: spool file seen '$seen', exit $code, left '$left', said $(cat "$dir/stop.out" "$dir/stop.err")"; rc=1
    fi
  }
  jobs_before=$(lpstat -W all -o "$queue" | wc -l)
  interrupted_print "rvl print stopped by SIGTERM" "$2" 'kill -TERM $rvl'
  interrupted_print "rvl print while the server stops" "$2" 'kill $pid; wait $pid 2>/dev/null; pid='
  grep -q '打印失败：the print system cannot be reached' "$dir/stop.err" ||
    { echo "FAIL: no 打印失败 with its reason when the server stopped"; rc=1; }
  # The server comes back for the count of jobs.
  "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
  pid=$!
  for _ in $(seq 100); do running && break; sleep 0.1; done
  jobs_after=$(lpstat -W all -o "$queue" | wc -l)
  if [ "$jobs_after" -eq "$jobs_before" ]; then echo "ok: no job from the stopped prints"; else
    echo "FAIL: $jobs_before -> $jobs_after jobs from the stopped prints"; rc=1; fi
fi

# Without a server the list falls back to the virtual printer.
kill "$pid"; wait "$pid" 2>/dev/null; pid=
"$check" none || rc=1
exit $rc
