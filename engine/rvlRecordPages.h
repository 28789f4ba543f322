#pragma once
// The records of a build: the pages each record of the report's master data
// band starts, and the file each record goes to (one file per record), named
// from a pattern whose
// bracketed expressions are evaluated on the record ("out/[<rvlDBDataset1.
// "姓名">].pdf"; the angle brackets inside the square ones are optional).
//
// The values become safe file name parts: characters no file name may hold
// (/ \ : * ? " < > | and control characters) turn into "_", leading and
// trailing blanks and dots go, and a value longer than 200 bytes is cut at a
// character. An empty value gives the record's number; a name met again
// gets "_2", "_3" before its extension.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TrvlEngine;
class TrvlReport;

struct TrvlRecordFile {
  int Record = 0;     // 1-based, in printing order
  int FirstPage = 0;  // 0-based pages of the record
  int LastPage = 0;
  std::string FileName;
};

// The value of a bracketed expression as a part of a file name; "" when
// nothing of it is left.
std::string SafeFileNamePart(std::string_view value);

// Evaluates the pattern's bracketed expressions, made safe (pattern text
// outside them stays as it is).
std::string ExpandFileNamePattern(TrvlReport& report, const std::string& pattern, int record);

// Watches a build of the report: at every row of the first master data band
// printed in the final pass, notes the page it is on and the file name the
// pattern gives. Stops watching when destroyed.
class TrvlRecordPages {
 public:
  TrvlRecordPages(TrvlReport& report, std::string pattern);
  ~TrvlRecordPages();
  TrvlRecordPages(const TrvlRecordPages&) = delete;
  TrvlRecordPages& operator=(const TrvlRecordPages&) = delete;

  // The records with their pages (a record runs up to the page before the
  // next record's, and has at least the page it starts on) and unique file
  // names. Raises the first failure of a name expression.
  std::vector<TrvlRecordFile> Files() const;

 private:
  struct Row {
    int Page;
    std::string Name;
  };
  TrvlReport& report_;
  TrvlEngine* engine_ = nullptr;
  std::string pattern_;
  std::shared_ptr<std::vector<Row>> rows_;
  std::shared_ptr<std::string> failure_;
  size_t listener_ = 0;
};

