#pragma once
// One file per record: each record's pages (TrvlRecordPages) exported through
// a filter to a file of their own.
#include <string>
#include <vector>

#include "rvlRecordPages.h"

class TrvlCustomExportFilter;
class TrvlReport;

// Writes each record's pages through `filter` (its FileName and PageNumbers
// set per file, no dialog); makes the folders the names need. False on the
// first failure (shown through the report's errors like any export's);
// `written` gets the files written.
bool ExportRecordFiles(TrvlReport& report, TrvlCustomExportFilter& filter, const std::vector<TrvlRecordFile>& files,
                       std::vector<std::string>* written = nullptr);

// Builds the report again while watching it and exports each record's pages
// to its own file (for a report whose pages are built already, as in the
// preview).
bool ExportPerRecord(TrvlReport& report, TrvlCustomExportFilter& filter, const std::string& pattern,
                     std::vector<std::string>* written = nullptr);
