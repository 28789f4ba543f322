#!/usr/bin/env bash
# The Debian package of a build tree: made with cpack, unpacked with dpkg -x
# into a temporary root, and used from there, away from the build and source
# trees.
#   package-check.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
tmp="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

# --- the package
# gzip instead of the package's xz: the executables of a sanitizer build are
# some 400 MB, which xz takes minutes to pack on a busy two-core machine.
start=$SECONDS
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
  >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb="$tmp/out/lumeno_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$tmp/out")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, made in $((SECONDS - start)) s"
rm -rf "$tmp/out/_CPack_Packages"  # cpack's staging copy: a few hundred MB less at once

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lumeno ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends="$(field Depends)"
echo "Depends: $depends"
# Computed by dpkg-shlibdeps (the C library, Qt's widgets, the print system)
# and named by hand (what is loaded at run time, the fonts).
for d in libc6 libqt6widgets6 libqt6sql6 libcups2 libzint libqt6sql6-sqlite qt6-qpa-plugins \
         fonts-arphic-gbsn00lp fonts-arphic-uming fonts-noto-cjk fonts-liberation2; do
  [[ ", $depends" == *", $d"* ]] || fail "Depends lacks $d"
done

# --- its files: exactly these
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort >"$tmp/files"
sort >"$tmp/expected" <<'EOF'
./usr/bin/lumeno
./usr/bin/rvl
./usr/share/applications/lumeno.desktop
./usr/share/icons/hicolor/48x48/apps/lumeno.png
./usr/share/icons/hicolor/scalable/apps/lumeno.svg
./usr/share/lumeno/zhengshu.rvt
./usr/share/man/man1/rvl.1.gz
EOF
diff -u "$tmp/expected" "$tmp/files" || fail "unexpected file list (- expected, + packaged)"
dpkg-deb -c "$deb" | awk '$6 ~ /usr\/bin\/./ && $1 != "-rwxr-xr-x" {bad=1} END {exit bad}' ||
  fail "executables not mode 755"

root="$tmp/root"
dpkg -x "$deb" "$root"

# --- the menu entry
entry="$root/usr/share/applications/lumeno.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
value() { sed -n "s/^$1=//p" "$entry"; }
exec_line="$(value Exec)"
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line names no packaged program"
[ "$(value Icon)" = lumeno ] || fail "Icon=$(value Icon)"
[ -n "$(value 'Name\[zh_CN\]')" ] && [ -n "$(value Name)" ] || fail "the entry lacks a Chinese or an English name"
[[ ";$(value Categories)" == *";Office;"* ]] || fail "Categories=$(value Categories)"

# --- rvl from the unpacked root, in a folder of its own
rvl="$root/usr/bin/rvl"
work="$tmp/work"
mkdir -p "$work" "$tmp/home"
cd "$work"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config"
unset XDG_RUNTIME_DIR
[ "$("$rvl" --version)" = "Lumeno report library $version" ] || fail "rvl --version: $("$rvl" --version)"

# Every command of rvl's help has its entry in the manual page.
zcat "$root/usr/share/man/man1/rvl.1.gz" >"$tmp/rvl.1"
commands="$("$rvl" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p')"
[ -n "$commands" ] || fail "rvl --help lists no commands"
for c in $commands; do
  grep -q "^\.B[IR]* $c\b" "$tmp/rvl.1" || fail "the manual page lacks the command $c"
done

# The string tables are part of the executables.
[ "$("$rvl" str mbError)" = "错误" ] || fail "rvl str mbError: $("$rvl" str mbError)"

# The installed template, built with three names and exported.
"$rvl" names --db names.mdb init
sqlite3 names.mdb "insert into biaozhang values ('张三'), ('李四'), ('欧阳修')"
"$rvl" export "$root/usr/share/lumeno/zhengshu.rvt" --db names.mdb -o certificates.pdf 2>"$tmp/export.err" ||
  { cat "$tmp/export.err" >&2; fail "rvl export of the installed template failed"; }
[ ! -s "$tmp/export.err" ] || { cat "$tmp/export.err" >&2; fail "rvl export wrote on standard error"; }
pages="$(pdfinfo certificates.pdf | sed -n 's/^Pages: *//p')"
[ "$pages" = 3 ] || fail "the PDF has $pages pages, not 3"
text="$(pdftotext certificates.pdf -)"
for n in 张三 李四 欧阳修; do [[ "$text" == *"$n"* ]] || fail "$n is not in the PDF"; done

# --- the tool, started as the menu starts it: in a folder without a name
# table it makes the user's data folder with an empty one.
"$root/usr/bin/$exec_line" >"$tmp/lumeno.log" 2>&1 &
pid=$!
data="$XDG_DATA_HOME/lumeno"
for _ in $(seq 1 600); do
  [ -f "$data/zhengshu.mdb" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$tmp/lumeno.log" >&2; fail "lumeno ended before making its data folder"; }
  sleep 0.1
done
[ -f "$data/zhengshu.mdb" ] || fail "lumeno made no $data/zhengshu.mdb within 60 s"
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$tmp/lumeno.log" >&2; fail "lumeno ended after making its data folder"; }
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is mode $(stat -c %a "$data")"
[ "$(sqlite3 "$data/zhengshu.mdb" 'select count(*) from biaozhang')" = 0 ] || fail "the new name table is not empty"
[ ! -e "$work/zhengshu.mdb" ] || fail "lumeno made a name table in the folder it was started in"
echo "package-check: all good"
