/*
 * Finds the aggregate calls SUM, AVG, MIN, MAX and COUNT inside the expression brackets of memo
 * texts. Each call becomes a TrvlAggregateItem bound to a data band and to the band that shows it.
 * Collection walks data band footers, group footers of their header chains, page-level bands and
 * vertical bands, and expands report variables along the way. While the report runs, AddRow adds
 * each row to the matching items and GetValue reads them back. ResetBand, UndoRow and the hold
 * calls control when totals restart.
 */
#include "rvlAggregates.h"

#include <cctype>

#include "rvlBand.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlView.h"
#include "rvs_sysutils.h"
#include "rvs_variantops.h"

namespace {

// Variables naming each other are followed this deep at most.
constexpr int kMaxDepth = 32;

// Bytes of 0x80 and above count as identifier characters, so multibyte UTF-8 names stay whole.
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Index of the bracket closing the one at `open` (quotes and nesting
// respected), or npos.
size_t MatchingClose(const std::string& s, size_t open, char openCh, char closeCh) {
  // Depth starts at 0 because the loop begins on the opening bracket itself. A quote that is never
  // closed gives npos.
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t end = s.find(c, i + 1);
      if (end == std::string::npos) return std::string::npos;
      i = end;
    } else if (c == openCh) {
      ++depth;
    } else if (c == closeCh && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// The arguments of a call, split at the commas of the outer level.
std::vector<std::string> SplitArguments(const std::string& args) {
  std::vector<std::string> out;
  std::string current;
  int depth = 0;
  // Quoted text is copied whole, so a comma inside quotes never splits. Example: "x, 'a,b',
  // f(1,2)" gives "x", "'a,b'" and "f(1,2)". An unclosed quote takes the rest of the text.
  for (size_t i = 0; i < args.size(); ++i) {
    char c = args[i];
    if (c == '\'' || c == '"') {
      size_t end = args.find(c, i + 1);
      if (end == std::string::npos) end = args.size() - 1;
      current.append(args, i, end - i + 1);
      i = end;
      continue;
    }
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(Trim(current));
  return out;
}

std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

// Any name that is not SUM, AVG, MIN or MAX counts as COUNT.
int KindOf(const std::string& upperName) {
  if (upperName == "SUM") return TrvlAggregateItem::akSum;
  if (upperName == "AVG") return TrvlAggregateItem::akAvg;
  if (upperName == "MIN") return TrvlAggregateItem::akMin;
  if (upperName == "MAX") return TrvlAggregateItem::akMax;
  return TrvlAggregateItem::akCount;
}

void Combine(int kind, Variant& total, const Variant& v) {
  // The first value taken, even a null, becomes the total. After that, nulls are ignored. SUM and
  // AVG both add values; AVG is divided only in GetValue.
  if (total.IsNull()) {
    total = v;
    return;
  }
  if (v.IsNull()) return;
  switch (kind) {
    case TrvlAggregateItem::akMin:
      if (VarCompare(v, total, TVarCmp::Lt)) total = v;
      break;
    case TrvlAggregateItem::akMax:
      if (VarCompare(v, total, TVarCmp::Gt)) total = v;
      break;
    default:
      total = total + v;
  }
}

}  // namespace

void TrvlAggregateItem::Reset(bool keepRunning) {
  // A running total that already has rows survives a band reset. ClearValues passes false and
  // always resets it.
  if (keepRunning && RunningTotal && ItemCount != 0) return;
  ItemCount = 0;
  Value = Variant::Null();
  ColumnValues.clear();
  ColumnCounts.clear();
}

// ------------------------------------------------------------------ collecting

void TrvlAggregateList::CollectPage(TrvlReportPage& page, const std::vector<TrvlBand*>& dataBands,
                                    const ChainOf& chainOf) {
  // chainOf_ points at the caller's function only during this scan; ScanDataBand relies on it
  // being set.
  chainOf_ = &chainOf;
  for (TrvlBand* band : dataBands) ScanDataBand(band);
  chainOf_ = nullptr;
  if (dataBands.empty()) return;
  // Aggregates in these page-level bands default to the first data band.
  for (const char* cls : {"TrvlPageFooter", "TrvlColumnFooter", "TrvlReportSummary"})
    if (TrvlBand* band = page.FindBand(cls)) ScanBand(band, dataBands.front());
}

void TrvlAggregateList::CollectVertical(const std::vector<TrvlBand*>& dataBands,
                                        const std::vector<TrvlBand*>& verticalBands, const ChainOf& chainOf,
                                        const HomeOf& homeOf) {
  // The horizontal data band whose footer a view came from.
  std::function<TrvlBand*(TrvlBand*, const std::vector<TrvlBand*>&)> ownerOf = [&](TrvlBand* footer,
                                                                                   const std::vector<TrvlBand*>& bands) -> TrvlBand* {
    // Matches a footer to the data band whose own footer or group-header footers include it,
    // searching detail bands depth first.
    for (TrvlBand* d : bands) {
      if (d->FooterBand.get() == footer) return d;
      if (const std::vector<TrvlBand*>* chain = chainOf(d))
        for (TrvlBand* g : *chain)
          if (g->FooterBand.get() == footer) return d;
      if (TrvlBand* inner = ownerOf(footer, d->Details)) return inner;
    }
    return nullptr;
  };
  std::function<void(const std::vector<TrvlBand*>&)> scan = [&](const std::vector<TrvlBand*>& bands) {
    for (TrvlBand* v : bands) {
      for (TrvlComponent* c : v->Objects()) {
        auto* memo = dynamic_cast<TrvlCustomMemoView*>(c);
        if (!memo) continue;
        TrvlBand* home = homeOf(c);
        // A view in a footer band is owned by that footer, and its data band is the one the footer
        // belongs to. Any other view is owned by its vertical band. Either way, the first data
        // band is the fallback.
        const int kind = home ? home->BandNumber() : -1;
        const bool footer = kind == bkReportSummary || kind == bkPageFooter || kind == bkFooter || kind == bkGroupFooter;
        TrvlBand* data = footer ? ownerOf(home, dataBands) : nullptr;
        if (!data && !dataBands.empty()) data = dataBands.front();
        ScanMemo(*memo, footer ? home : v, data);
      }
      scan(v->Details);
    }
  };
  scan(verticalBands);
}

void TrvlAggregateList::ScanDataBand(TrvlBand* band) {
  // The footers of the band's group header chain are scanned with the band itself as the default
  // data band.
  if (band->FooterBand) ScanBand(band->FooterBand.get(), band);
  if (const std::vector<TrvlBand*>* chain = (*chainOf_)(band))
    for (TrvlBand* header : *chain)
      if (header->FooterBand) ScanBand(header->FooterBand.get(), band);
  for (TrvlBand* detail : band->Details) ScanDataBand(detail);
}

void TrvlAggregateList::ScanBand(TrvlBand* band, TrvlBand* defaultBand) {
  // The guard bounds a chain of child bands that might loop back on itself to 1000 bands.
  for (int guard = 0; band && guard < 1000; ++guard) {
    for (TrvlComponent* c : band->Objects())
      if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(c)) ScanMemo(*memo, band, defaultBand);
    band = band->Child();
  }
}

void TrvlAggregateList::ScanMemo(TrvlCustomMemoView& memo, TrvlBand* owner, TrvlBand* defaultBand) {
  if (!memo.AllowExpressions) return;
  const std::string text = memo.Text();
  std::string open = "[", close = "]";
  // ExpressionDelimiters is "open,close", split at the first comma, for example "<<,>>". Without a
  // comma the brackets are "[" and "]"; an empty side turns scanning off.
  if (size_t comma = memo.ExpressionDelimiters.find(','); comma != std::string::npos) {
    open = memo.ExpressionDelimiters.substr(0, comma);
    close = memo.ExpressionDelimiters.substr(comma + 1);
  }
  if (open.empty() || close.empty()) return;
  size_t i = 0;
  while ((i = text.find(open, i)) != std::string::npos) {
    size_t start = i + open.size(), j = start;
    // Nested open brackets must be closed too. In "[a[b]c]" the expression is "a[b]c".
    int depth = 1;
    while (j < text.size()) {
      if (text.compare(j, close.size(), close) == 0) {
        if (--depth == 0) break;
        j += close.size();
      } else if (text.compare(j, open.size(), open) == 0) {
        ++depth;
        j += open.size();
      } else {
        ++j;
      }
    }
    // An expression without a closing bracket ends the scan of this memo.
    if (j >= text.size()) break;
    ScanExpression(text.substr(start, j - start), memo, owner, defaultBand, 0);
    i = j + close.size();
  }
}

bool TrvlAggregateList::ScanName(const std::string& name, TrvlCustomMemoView& memo, TrvlBand* owner,
                                 TrvlBand* defaultBand, int depth) {
  int index = report_.Variables.IndexOf(name);
  // A variable's value is scanned as an expression in its own right, so an aggregate hidden behind
  // variables is still found. Categories are not. The name counts as a variable even when
  // kMaxDepth stops the expansion.
  if (index >= 0 && !report_.Variables.Items(index).IsCategory()) {
    if (depth < kMaxDepth) {
      const Variant& v = report_.Variables.Items(index).Value;
      ScanExpression(v.IsNull() ? std::string() : v.AsString(), memo, owner, defaultBand, depth + 1);
    }
    return true;
  }
  return false;
}

void TrvlAggregateList::ScanExpression(const std::string& expression, TrvlCustomMemoView& memo, TrvlBand* owner,
                                       TrvlBand* defaultBand, int depth) {
  const std::string whole = Trim(expression);
  if (whole.empty() || depth > kMaxDepth) return;
  if (ScanName(whole, memo, owner, defaultBand, depth)) return;
  // A plain field reference such as Orders."Amount" on a known dataset holds no calls and is
  // skipped.
  if (size_t dot = whole.find(".\""); dot != std::string::npos && whole.back() == '"' &&
                                      report_.GetDataset(Trim(whole.substr(0, dot))))
    return;
  const std::string& s = whole;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t end = s.find(c, i + 1);
      i = end == std::string::npos ? s.size() : end + 1;
    } else if (c == '(' || c == '<') {
      // Parentheses and angle brackets are scanned as nested expressions; unbalanced ones end the
      // scan.
      size_t end = MatchingClose(s, i, c, c == '(' ? ')' : '>');
      if (end == std::string::npos) return;
      ScanExpression(s.substr(i + 1, end - i - 1), memo, owner, defaultBand, depth + 1);
      i = end + 1;
    } else if (IsIdentChar(c)) {
      size_t start = i;
      while (i < s.size() && IsIdentChar(s[i])) ++i;
      std::string ident = s.substr(start, i - start);
      std::string upper = UpperCase(ident);
      // An aggregate name counts only when an opening parenthesis follows it directly. Then the
      // whole call, nested calls included, becomes one item.
      if ((upper == "SUM" || upper == "MIN" || upper == "MAX" || upper == "AVG" || upper == "COUNT") && i < s.size() &&
          s[i] == '(') {
        size_t end = MatchingClose(s, i, '(', ')');
        if (end == std::string::npos) return;
        AddItem(s.substr(start, end - start + 1), memo, owner, defaultBand);
        i = end + 1;
      } else {
        // Any other identifier may be a variable.
        ScanName(ident, memo, owner, defaultBand, depth + 1);
      }
    } else {
      ++i;
    }
  }
}

void TrvlAggregateList::AddItem(const std::string& callText, TrvlCustomMemoView& memo, TrvlBand* owner,
                                TrvlBand* defaultBand) {
  size_t paren = callText.find('(');
  auto item = std::make_unique<TrvlAggregateItem>();
  item->Kind = KindOf(UpperCase(Trim(callText.substr(0, paren))));
  // COUNT takes (band, flags); the others take (expression, band, flags).
  std::vector<std::string> args = SplitArguments(callText.substr(paren + 1, callText.size() - paren - 2));
  std::string bandArg, flagsArg;
  if (item->Kind == TrvlAggregateItem::akCount) {
    bandArg = args.size() > 0 ? args[0] : std::string();
    flagsArg = args.size() > 1 ? args[1] : std::string();
  } else {
    item->ExpressionText = args.size() > 0 ? args[0] : std::string();
    bandArg = args.size() > 1 ? args[1] : std::string();
    flagsArg = args.size() > 2 ? args[2] : std::string();
  }
  bandArg = Unquote(bandArg);
  // An empty band argument, or "0", leaves the default band. So does a name that does not resolve
  // to a band.
  if (!bandArg.empty() && bandArg != "0") item->DataBand = dynamic_cast<TrvlBand*>(report_.FindObject(bandArg));
  // A flags text that is no number raises here: the build ends with it.
  int flags = flagsArg.empty() ? 0 : StrToInt(flagsArg);
  // Flag bit 1 counts rows of invisible bands, and bit 2 makes a running total.
  item->CountInvisible = (flags & 1) != 0;
  item->RunningTotal = (flags & 2) != 0;
  if (!item->DataBand) item->DataBand = defaultBand;
  item->OwnerBand = owner;
  item->InPageFooter = owner && owner->BandNumber() == bkPageFooter;
  item->CallText = Trim(callText);
  item->OwnerName = memo.Name();
  item->Reset(false);
  items_.push_back(std::move(item));
}

// ------------------------------------------------------------------ running

void TrvlAggregateList::AddRow(TrvlBand* band, int column) {
  for (auto& p : items_) {
    TrvlAggregateItem& item = *p;
    // Items of other data bands are skipped. So are rows of an invisible band, unless the item
    // counts invisible rows.
    if (item.DataBand != band || !(band->Visible() || item.CountInvisible)) continue;
    // The report's current object is set to the memo that owns the item while its expression is
    // calculated.
    report_.CurrentObject = item.OwnerName;
    Variant value = Variant::Null();
    if (item.Kind != TrvlAggregateItem::akCount) {
      value = report_.Calc(item.ExpressionText);
      // A true result counts as 1, so SUM over a condition counts its true rows.
      if (value.Type() == varBoolean && value.AsBoolean()) value = Variant(1);
    }
    // A null AVG value does not count as a row; every other row does.
    const bool counts = !(item.Kind == TrvlAggregateItem::akAvg && value.IsNull());
    item.ColumnSlot = column;
    // Column slots start at 1. Column 0 and negative columns go to the page footer hold or the
    // main total.
    if (column >= 1) {
      if (static_cast<size_t>(column) >= item.ColumnValues.size()) {
        item.ColumnValues.resize(column + 1, Variant::Null());
        item.ColumnCounts.resize(column + 1, 0);
      }
      if (counts) ++item.ColumnCounts[column];
      Combine(item.Kind, item.ColumnValues[column], value);
    } else if (item.Holding) {
      if (counts) ++item.HoldCount;
      Combine(item.Kind, item.HoldValue, value);
    } else {
      // Only the main total keeps an undo copy, and only of the one row just added.
      item.UndoCount = item.ItemCount;
      item.UndoValue = item.Value;
      if (counts) ++item.ItemCount;
      Combine(item.Kind, item.Value, value);
    }
  }
}

void TrvlAggregateList::UndoRow(TrvlBand* band) {
  for (auto& item : items_) {
    if (item->DataBand != band) continue;
    // Restores the state from before the latest AddRow. A second undo restores the same state
    // again.
    item->ItemCount = item->UndoCount;
    item->Value = item->UndoValue;
  }
}

Variant TrvlAggregateList::GetValue(TrvlBand* preparing, int column, TrvlBand* dataBand, int flags,
                                    const std::string& expression, const std::string& functionName) {
  const int kind = KindOf(UpperCase(Trim(functionName)));
  const std::string expr = Trim(expression);
  Variant result = Variant::Null();
  for (auto& p : items_) {
    TrvlAggregateItem& item = *p;
    // The first item that matches owner band, function, expression (case ignored), data band when
    // one is given, and both flags is used.
    if (item.OwnerBand != preparing || item.Kind != kind || !SameText(item.ExpressionText, expr)) continue;
    if (dataBand && item.DataBand != dataBand) continue;
    if (item.CountInvisible != ((flags & 1) != 0) || item.RunningTotal != ((flags & 2) != 0)) continue;
    item.ColumnSlot = column;
    Variant value = item.Value;
    int count = item.ItemCount;
    // Once an item has column slots, only they count, and a column outside them reads as null.
    if (!item.ColumnValues.empty()) {
      const bool inside = column >= 0 && static_cast<size_t>(column) < item.ColumnValues.size();
      value = inside ? item.ColumnValues[column] : Variant::Null();
      count = inside ? item.ColumnCounts[column] : 0;
    }
    // Example: a sum of 30 over 4 counted rows gives 30 / 4. No counted rows gives null.
    if (kind == TrvlAggregateItem::akAvg) result = count != 0 && !value.IsNull() ? value / Variant(count) : Variant::Null();
    else if (kind == TrvlAggregateItem::akCount) result = Variant(count);
    else result = value;
    break;
  }
  // A missing item, or a null result, reads as 0.
  return result.IsNull() ? Variant(0) : result;
}

void TrvlAggregateList::ResetBand(TrvlBand* band) {
  for (auto& item : items_)
    if (item->OwnerBand == band) item->Reset(true);
}

void TrvlAggregateList::EnterHold() {
  for (auto& item : items_) {
    // Only page footer items hold. Rows added while holding are kept apart from the total until
    // LeaveHold.
    if (!item->InPageFooter || item->Holding) continue;
    item->Holding = true;
    item->HoldCount = 0;
    item->HoldValue = Variant::Null();
  }
}

void TrvlAggregateList::LeaveHold() {
  for (auto& item : items_) {
    if (!item->InPageFooter || !item->Holding) continue;
    item->Holding = false;
    // The held rows are added into the total, using the same rules as AddRow.
    item->ItemCount += item->HoldCount;
    Combine(item->Kind, item->Value, item->HoldValue);
  }
}

void TrvlAggregateList::ClearValues() {
  for (auto& item : items_) item->Reset(false);
}
