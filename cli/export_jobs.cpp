// rvl export --jobs N. The pages are built once, in this process; then N
// processes forked from it write a part each (consecutive pages, through
// the same PDF filter, into a temporary file beside OUT), and qpdf joins
// the parts into OUT. A forked process has the built pages, the fonts and
// the measurements of its parent without building again; it reads the
// store's files through descriptors of its own
// (TrvlCustomPreviewPages::BecomeForkedReader). fork() copies only the
// calling thread, so it is used only while this process has no other.
//
// A job reports back through a pipe: its missing-glyph warnings and its
// errors, as records "W<length>\n<text>" and "E<length>\n<text>"; its exit
// code says whether its part is complete. The parent prints the warnings in
// page order and hands the errors to the report's error list (which sorts
// them and drops repeats), so they come out once, as from one export. When
// a job fails, the others are stopped and nothing is written to OUT.
#include "export_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>

#include "cli_commands.h"
#include "pdf_join.h"
#include "rvlExportFilter.h"
#include "rvlGlyphCheck.h"
#include "rvlPDFExport.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {

struct TJob {
  std::string Range;                 // the pages, "1-5000"
  std::unique_ptr<TSafeFile> Part;   // its file, removed unless joined
  pid_t Pid = -1;
  int Pipe = -1;                     // read end of the report pipe
  std::string Report;                // what the job wrote to it
  int Status = 0;                    // from waitpid
  bool Reaped = false;
  bool Stopped = false;              // ended by the parent after another job failed
};

// Whether this process runs one thread only (false when it cannot be told).
bool SingleThreaded() {
  std::error_code ec;
  int threads = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) ++threads;
  return !ec && threads == 1;
}

void PutRecord(std::string& out, char kind, const std::string& text) {
  out += kind;
  out += std::to_string(text.size());
  out += '\n';
  out += text;
}

// record = ( "W" | "E" ) length "\n" text
bool TakeRecords(const std::string& in, std::vector<std::string>& warnings, std::vector<std::string>& errors) {
  size_t i = 0;
  while (i < in.size()) {
    const char kind = in[i++];
    const size_t eol = in.find('\n', i);
    if ((kind != 'W' && kind != 'E') || eol == std::string::npos || eol == i || eol - i > 9) return false;
    size_t length = 0;
    for (; i < eol; ++i) {
      if (in[i] < '0' || in[i] > '9') return false;
      length = length * 10 + static_cast<size_t>(in[i] - '0');
    }
    i = eol + 1;
    if (length > in.size() - i) return false;
    (kind == 'W' ? warnings : errors).push_back(in.substr(i, length));
    i += length;
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A process forked to run `work`, which fills its report and gives its exit
// code; it ends there (no destructors and no exit handlers: what it holds,
// the store's files, the database, the temporary files, is the parent's).
// False, with the reason in `error`, when it could not be started.
bool Spawn(TJob& job, const std::vector<TJob>& others, const std::function<int(std::string& report)>& work,
           std::string& error) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("cannot start the jobs: ") + std::strerror(errno);
    return false;
  }
  // A child must not write out again what this process has buffered.
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(ends[0]);
    for (const TJob& other : others)
      if (other.Pipe >= 0) ::close(other.Pipe);
    // A job outlives no parent: with it gone there is no one to join the parts.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    std::string report;
    int code = 1;
    try {
      code = work(report);
    } catch (const std::bad_alloc&) {
      PutRecord(report, 'E', "out of memory: the input needs more memory than this system can give");
    } catch (const std::exception& e) {
      PutRecord(report, 'E', e.what());
    }
    if (!WriteAll(ends[1], report)) code = 1;
    _exit(code);
  }
  ::close(ends[1]);
  if (pid < 0) {
    error = std::string("cannot start the jobs: ") + std::strerror(errno);
    ::close(ends[0]);
    return false;
  }
  job.Pid = pid;
  job.Pipe = ends[0];
  return true;
}

// In a job's process: writes its pages into its part.
int RunJob(TrvlCustomPreviewPages& pages, TrvlPDFExport& filter, const TJob& job, std::string& report) {
  pages.BecomeForkedReader();
  filter.WriteInto = job.Part->TempName();
  filter.PageNumbers = job.Range;
  TrvlGlyphCheck glyphs;
  filter.OnPageExported = [&glyphs](TrvlReportPage& page, int index) { glyphs.CheckPage(page, index); };
  const bool ok = ExportPages(pages, &filter);
  filter.OnPageExported = nullptr;
  for (const TrvlMissingGlyph& m : glyphs.Missing) PutRecord(report, 'W', MissingGlyphLine(m));
  for (const std::string& line : pages.Report().Errors.Lines()) PutRecord(report, 'E', line);
  return ok ? 0 : 1;
}

bool Succeeded(const TJob& job) { return job.Reaped && WIFEXITED(job.Status) && WEXITSTATUS(job.Status) == 0; }

void Reap(TJob& job) {
  if (job.Reaped || job.Pid <= 0) return;
  while (waitpid(job.Pid, &job.Status, 0) < 0) {
    if (errno != EINTR) {
      job.Status = W_EXITCODE(127, 0);
      break;
    }
  }
  job.Reaped = true;
}

void StopAll(std::vector<TJob>& jobs) {
  for (TJob& job : jobs) {
    if (job.Pid > 0 && !job.Reaped && !job.Stopped) {
      ::kill(job.Pid, SIGTERM);
      job.Stopped = true;
    }
  }
}

// Reads the jobs' reports until every pipe is closed and reaps each job as
// its pipe closes; the first job that fails stops the others.
void Collect(std::vector<TJob>& jobs) {
  bool stopping = false;
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<TJob*> owners;
    for (TJob& job : jobs) {
      if (job.Pipe < 0) continue;
      fds.push_back(pollfd{job.Pipe, POLLIN, 0});
      owners.push_back(&job);
    }
    if (fds.empty()) break;
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      StopAll(jobs);
      for (TJob* job : owners) {
        ::close(job->Pipe);
        job->Pipe = -1;
      }
      break;
    }
    for (size_t k = 0; k < fds.size(); ++k) {
      if (!fds[k].revents) continue;
      TJob& job = *owners[k];
      char buffer[65536];
      const ssize_t n = ::read(job.Pipe, buffer, sizeof buffer);
      if (n > 0) {
        job.Report.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      ::close(job.Pipe);
      job.Pipe = -1;
      Reap(job);
      if (!Succeeded(job) && !stopping) {
        stopping = true;
        StopAll(jobs);
      }
    }
  }
  for (TJob& job : jobs) Reap(job);
}

std::string HowItEnded(const TJob& job) {
  if (!job.Reaped) return "it could not be started";
  if (WIFSIGNALED(job.Status)) {
    const int sig = WTERMSIG(job.Status);
    const char* name = strsignal(sig);
    return "it was ended by signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : std::string());
  }
  return "it ended with exit code " + std::to_string(WEXITSTATUS(job.Status));
}

// Joins the parts into OUT, in a process of its own: qpdf holds every
// object of every part, and freeing them one by one takes about as long as
// writing them; the process ends without. OUT is renamed into place here,
// after the join succeeded. False with the reasons in the report's errors.
bool Join(const std::vector<TJob>& jobs, const std::string& out, TrvlReport& report) {
  std::vector<std::string> parts;
  for (const TJob& job : jobs) parts.push_back(job.Part->TempName());
  try {
    TSafeFile target(out);
    const std::string temp = target.TempName();
    std::vector<TJob> joiner(1);
    std::string error;
    auto work = [&parts, &temp, &out](std::string&) {
      JoinPdfFiles(parts, temp, out);
      return 0;
    };
    if (!Spawn(joiner[0], {}, work, error)) {
      report.Errors.Add(error);
      return false;
    }
    Collect(joiner);
    std::vector<std::string> warnings, errors;
    TakeRecords(joiner[0].Report, warnings, errors);
    for (const std::string& line : errors) report.Errors.Add(line);
    if (!Succeeded(joiner[0])) {
      if (errors.empty()) report.Errors.Add("the process joining the parts: " + HowItEnded(joiner[0]));
      return false;
    }
    target.Commit();
    return true;
  } catch (const Exception& e) {
    report.Errors.Add(e.Message());
    return false;
  }
}

}  // namespace

int ParseExportJobs(const std::string& text) {
  if (text.empty() || text.size() > 4) return 0;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= kMaxExportJobs ? n : 0;
}

std::string PageRangeText(const std::vector<int>& pages, size_t first, size_t count) {
  std::string text;
  for (size_t i = first; i < first + count;) {
    size_t j = i;
    while (j + 1 < first + count && pages[j + 1] == pages[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(pages[i]);
    if (j > i) text += '-' + std::to_string(pages[j]);
    i = j + 1;
  }
  return text;
}

namespace {
// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
uint64_t AvailableMemory() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
  std::fclose(f);
  return found ? static_cast<uint64_t>(kb) * 1024 : 0;
}

// What joining the parts of `pages` pages holds in memory (qpdf keeps every
// object of every part while it joins): about 6 KB a page.
uint64_t JoinMemory(size_t pages) { return static_cast<uint64_t>(pages) * 6 * 1024; }
}  // namespace

int ExportPdfInJobs(CliSource& source, TrvlPDFExport& filter, const std::string& out, const std::vector<int>& pages,
                    int jobCount) {
  TrvlReport& report = *source.Report;
  TrvlCustomPreviewPages& store = report.PreviewPages();
  // A join the machine cannot hold would end in the kernel killing a process
  // after the whole export: one process needs no more for many pages.
  const uint64_t available = AvailableMemory();
  if (available > 0 && JoinMemory(pages.size()) > available) {
    std::fprintf(stderr,
                 "rvl export: warning: joining %zu pages would need about %llu MB, more than the %llu MB available; "
                 "exporting in one process\n",
                 pages.size(), static_cast<unsigned long long>(JoinMemory(pages.size()) >> 20),
                 static_cast<unsigned long long>(available >> 20));
    return -1;
  }
  if (!SingleThreaded() || !store.PrepareForkedReaders()) return -1;
  // Consecutive pages each, the first jobs one more when they do not share evenly.
  std::vector<TJob> jobs(static_cast<size_t>(jobCount));
  const size_t share = pages.size() / jobs.size(), extra = pages.size() % jobs.size();
  std::string error;
  try {
    for (size_t i = 0, first = 0; i < jobs.size(); ++i) {
      const size_t count = share + (i < extra ? 1 : 0);
      jobs[i].Range = PageRangeText(pages, first, count);
      jobs[i].Part = std::make_unique<TSafeFile>(out);
      first += count;
    }
  } catch (const Exception& e) {
    report.Errors.Add(e.Message());
    source.ReportNewErrors("rvl export");
    return 1;
  }
  for (TJob& job : jobs) {
    auto work = [&store, &filter, &job](std::string& r) { return RunJob(store, filter, job, r); };
    if (!Spawn(job, jobs, work, error)) {
      StopAll(jobs);
      break;
    }
  }
  Collect(jobs);

  std::vector<std::string> warnings;
  const TJob* failed = nullptr;
  for (TJob& job : jobs) {
    std::vector<std::string> errors;
    if (!TakeRecords(job.Report, warnings, errors))
      errors.push_back("the report of the job writing pages " + job.Range + " could not be read");
    for (const std::string& line : errors) report.Errors.Add(line);
    if (job.Pid > 0 && !Succeeded(job) && !job.Stopped && !failed) failed = &job;
  }
  for (const std::string& line : warnings) std::fprintf(stderr, "rvl export: warning: %s\n", line.c_str());
  if (!failed && error.empty() && !Join(jobs, out, report)) error = "joining the parts failed";
  source.ReportNewErrors("rvl export");
  if (failed) {
    const size_t index = static_cast<size_t>(failed - jobs.data());
    std::fprintf(stderr, "rvl export: the job writing pages %s (%zu of %zu) failed: %s; nothing was written to %s\n",
                 failed->Range.c_str(), index + 1, jobs.size(), HowItEnded(*failed).c_str(), out.c_str());
    return 1;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "rvl export: %s; nothing was written to %s\n", error.c_str(), out.c_str());
    return 1;
  }
  return source.HadErrors ? 1 : 0;
}
