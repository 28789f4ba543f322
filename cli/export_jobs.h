#pragma once
// rvl export --jobs N: the PDF export split over processes.
#include <string>
#include <vector>

struct CliSource;
class TrvlPDFExport;

// The whole number of `text` when it is one from 1 to kMaxExportJobs, else 0.
constexpr int kMaxExportJobs = 64;
int ParseExportJobs(const std::string& text);

// "1-3,7,9-10" for the ascending page numbers `pages`.
std::string PageRangeText(const std::vector<int>& pages, size_t first, size_t count);

// Exports `pages` (1-based, ascending) of the built report of `source`
// through the PDF filter into `out` with `jobs` processes forked from this
// one, each writing a part of consecutive pages, joined with qpdf at the
// end. Warnings and errors are reported as one export reports them. Returns
// the exit code, or -1 when this process cannot be forked safely (a thread
// is running, or the store cannot be read from a forked process) or the join
// would need more memory than is available (said as a warning): the caller
// then exports in this process.
// The filter's FileName must be `out`.
int ExportPdfInJobs(CliSource& source, TrvlPDFExport& filter, const std::string& out, const std::vector<int>& pages,
                    int jobs);
