#pragma once
// The code editor's completion list for the designer (no widgets): the
// report's objects for an empty text, else the members of the class that
// the dotted text names, starting at Report, Engine, Outline or an object
// of the report.
#include <string>
#include <vector>

#include "rvlSyntaxModel.h"

class TrvlReport;

void BuildCompletionList(TrvlReport& report, const std::string& text, std::vector<TrvlCompletionItem>& items);
