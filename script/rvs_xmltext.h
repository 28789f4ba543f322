#pragma once
// Attribute text of the two XML trees (the script engine's TrvsXMLDocument
// and the report library's TrvlXMLDocument): the one writer of character
// references and the one reader of them.
//
// Writing replaces LF, CR, '"', '&', '<' and '>' by decimal references and
// copies every other byte. Reading resolves decimal references and named
// entities (which ones depends on the rules); any other entity stays as it is.
#include <string>
#include <string_view>

enum class TrvsXMLRefs {
  // Syntax trees and grammars: every '&' is written as a reference, so any
  // text reads back exactly; reading knows the entity &quot; only, and a
  // malformed reference stays as it is.
  Exact,
  // Library files (templates, built pages, string tables): "&quot;" in the
  // text is written as "&#34;" (as files made elsewhere expect); reading
  // knows &quot; &amp; &lt; &gt;, and a malformed decimal reference raises
  // EConvertError.
  Files,
};

std::string EscapeXMLText(std::string_view bytes, TrvsXMLRefs rules = TrvsXMLRefs::Files);
// References to codes below 256 become that byte; larger code points their
// UTF-8 form, or with `lowByte` the byte of the code's low 8 bits (files
// whose attribute bytes are in a code page).
std::string UnescapeXMLText(std::string_view text, TrvsXMLRefs rules = TrvsXMLRefs::Files, bool lowByte = false);

// Position in raw attribute text (everything of a start tag after the name)
// of the first character of the value of attribute `name`, matched whole and
// ignoring ASCII case (` NAME="`, the blank before it optional at the start);
// npos when absent.
size_t FindXMLAttributeValue(std::string_view text, std::string_view name);
