/*
 * Builds the completion entries for a dotted text typed in the code editor. An empty text lists
 * each named object of the report together with its class. Otherwise the first part picks a
 * starting class, and each further part is looked up as a member of the current class in the
 * report's script and replaced by that member's type. The members of the final class are then
 * collected from the script and each parent script, turned into items by their kind prefix, sorted
 * by text and stripped of duplicates. A part that names nothing leaves the list empty.
 */
#include "rvlCodeCompletion.h"

#include <algorithm>

#include "rvlEngineIntf.h"
#include "rvlReport.h"
#include "rvs_itools.h"
#include "rvs_sysutils.h"
#include "rvs_script.h"
#include "rvs_rtti.h"
#include "rvs_unicode.h"
#include "rvs_xml.h"

namespace {

// Only blanks and tabs are removed, at both ends; a text made of nothing else gives an empty
// string.
std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// "A.B." -> A, B: a text ending with "." has no empty last part.
std::vector<std::string> SplitParts(const std::string& text) {
  std::vector<std::string> parts;
  size_t i = 0;
  // The scan stops at each dot in turn. "A..B" gives A, an empty part and B, while an empty text
  // gives no parts at all.
  while (i < text.size()) {
    size_t dot = text.find('.', i);
    if (dot == std::string::npos) dot = text.size();
    parts.push_back(Trimmed(text.substr(i, dot - i)));
    i = dot + 1;
  }
  return parts;
}

// The class name the first part stands for; "" when it names nothing.
std::string StartClass(TrvlReport& report, const std::string& name) {
  // The three fixed names are checked before the report's objects, so they win over an object of
  // the same name.
  if (CompareText(name, "Report") == 0) return std::string(report.ClassName());
  if (CompareText(name, "Engine") == 0) return report.Engine().ScriptClassName();
  if (CompareText(name, "Outline") == 0) return report.Outline().ScriptClassName();
  if (TrvlComponent* c = report.FindObject(name)) return std::string(c->ClassName());
  return {};
}

// "property X: T" -> ("X: T", property); a plain text keeps kind 0.
TrvlCompletionItem MemberItem(const std::string& text) {
  static const struct {
    const char* prefix;
    TrvlCompletionKind kind;
  } kPrefixes[] = {{"index property ", ckProperty}, {"property ", ckProperty},
                   {"procedure ", ckProcedure},     {"function ", ckFunction}};
  for (const auto& p : kPrefixes) {
    const std::string prefix = p.prefix;
    // The matched prefix is cut off and decides the kind: "function Foo: Integer" becomes the text
    // "Foo: Integer" with kind ckFunction.
    if (text.compare(0, prefix.size(), prefix) == 0) return {Utf8ToUtf16(text.substr(prefix.size())), p.kind};
  }
  // A text with no known prefix is kept whole and marked as a variable.
  return {Utf8ToUtf16(text), ckVariable};
}

}  // namespace

void BuildCompletionList(TrvlReport& report, const std::string& text, std::vector<TrvlCompletionItem>& items) {
  items.clear();
  const std::vector<std::string> parts = SplitParts(Trimmed(text));
  if (parts.empty()) {
    // A blank text gets here with no parts. Unnamed objects are left out of this list.
    for (TrvlComponent* c : report.AllObjects())
      if (!c->Name().empty())
        items.push_back({Utf8ToUtf16(c->Name() + " : " + std::string(c->ClassName())), ckVariable});
    return;
  }
  TrvsScript& script = report.Script();
  std::string type = StartClass(report, parts[0]);
  if (type.empty()) return;
  // Each part after the first must be a member of the class reached so far. For "A.B.C", B is
  // looked up in A's class and C in the class of B's type; an unknown class or member stops with
  // no items.
  for (size_t i = 1; i < parts.size(); ++i) {
    TrvsClassVariable* cls = script.FindClass(type);
    TrvsMethodVariable* member = cls ? cls->FindMember(parts[i]) : nullptr;
    if (!member) return;
    type = member->TypeName;
  }
  // The final type must itself be a script class, otherwise the list stays empty.
  if (!script.FindClass(type)) return;
  // The classes live in the report's script or in the library under it.
  TrvsXMLItem root;
  // Entries come first from the report's script and then from each ParentScript up the chain, so
  // the same member may appear more than once.
  for (TrvsScript* s = &script; s; s = s->ParentScript) BuildClassMembers(*s, type, root);
  for (int i = 0; i < root.Count(); ++i) items.push_back(MemberItem(root[i]->Prop("text")));
  auto byText = [](const TrvlCompletionItem& a, const TrvlCompletionItem& b) { return a.Text < b.Text; };
  // The stable sort keeps equal texts next to each other and in the order they were found.
  // std::unique removes only neighbouring duplicates, so it keeps the first of each, the one from
  // the nearest script.
  std::stable_sort(items.begin(), items.end(), byText);
  items.erase(std::unique(items.begin(), items.end(),
                          [](const TrvlCompletionItem& a, const TrvlCompletionItem& b) { return a.Text == b.Text; }),
              items.end());
}
