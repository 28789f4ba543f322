#pragma once
// Joining PDF files into one, through qpdf's library.
#include <string>
#include <vector>

// Writes the pages of the PDF files `parts`, in that order, into one PDF
// file `target` (replacing what it holds): the first part's document (its
// catalog and document information, so its title) with the pages of the
// others appended, their fonts and other resources copied with them.
// Stream data is copied as it is, neither decoded nor compressed again.
// Raises Exception with the reason when a part cannot be read (or qpdf had
// to repair it) or `target` cannot be written; messages name the file as
// `shownName` (the file the caller renames `target` to).
void JoinPdfFiles(const std::vector<std::string>& parts, const std::string& target, const std::string& shownName);
