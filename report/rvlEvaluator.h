#pragma once
// What views ask of the report while fetching data: the value of an
// expression, the value of a data field, and noting a view's value for the
// preview. The report object implements it with its script and data sources;
// tests use a table of expression texts and values.
#include <string>

#include "rvlDisplayFormat.h"
#include "rvs_variant.h"

class TrvlComponent;

struct TrvlFieldValue {
  Variant Value;
  std::string DisplayText;  // the field's own text of the value
  bool IsBlob = false;      // memo and binary fields: their bytes
  std::string Blob;
};

class TrvlEvaluator {
 public:
  virtual ~TrvlEvaluator() = default;
  // The value of an expression; failures are the evaluator's business (the
  // report records them in its error list and answers null).
  virtual Variant Calc(const std::string& expression) = 0;
  // The current value of a field of a data source (given as object or by
  // its user name); false when there is no such source or field.
  virtual bool GetFieldValue(const TrvlComponent* /*dataSet*/, const std::string& /*dataSetName*/,
                             const std::string& /*field*/, TrvlFieldValue& /*out*/) {
    return false;
  }
  // A view's value after fetching, for the preview's data tracking.
  virtual void NoteValue(const TrvlComponent& /*view*/, const Variant& /*value*/) {}
};

// One bracketed expression of a text, with an optional format suffix
// ("Sum #n%2.2f"), as text. "TotalPages#" and "CopyName#" are left as markers
// for the engine's last pass. With `hideZeros` a numeric 0 gives "". The value
// goes to `lastValue` when given.
std::string EvaluateAndFormat(const std::string& text, TrvlEvaluator& evaluator, const TrvlFormatData& displayFormat,
                              bool hideZeros, Variant* lastValue = nullptr);

// True for a numeric value equal to 0 (what HideZeros hides; the text "0" and
// the Boolean false are kept).
bool IsHiddenZero(const Variant& value);

// The engine's last pass over a text: the first "[TOTALPAGES#]" (any case)
// becomes the page count and the first "[COPYNAME#]" the copy name; with
// `searchText` also "[TOTALPAGES]".
std::string ApplyTotalPagesText(const std::string& text, int totalPages, const std::string& copyName,
                                bool searchText = false);
