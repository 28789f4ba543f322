// The engine's own XML tree: reading, writing, attributes and item operations.
#include <gtest/gtest.h>

#include <filesystem>

#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_xml.h"
#include "rvs_xmltext.h"

// The input mixes a header, a comment containing < and --, text between tags, self-closing tags
// with and without a blank, and an end tag in different case. Only elements become items.
TEST(RvsXml, ReadsTagsAttributesAndComments) {
  TrvsXMLDocument doc;
  doc.LoadFromString(
      "<?xml version=\"1.0\"?>\r\n<!-- a <comment> -- with dashes -->\n"
      "<language text=\"PascalScript\">text between tags is ignored"
      "<parser><commentline1 text=\"//\"/><keywords><begin/><END /></keywords></parser>"
      "<program><Sequence\n node=\"x\" ></sequence></program></language>trailing");
  TrvsXMLItem* root = doc.Root();
  EXPECT_EQ(root->Name, "language");
  // Text keeps the start tag's raw attribute section, including its leading blank. Prop parses
  // single values out of it.
  EXPECT_EQ(root->Text, " text=\"PascalScript\"");
  // Looking up "TEXT" finds text="...", so property names match regardless of case.
  EXPECT_EQ(root->Prop("TEXT"), "PascalScript");
  // The stray text inside and after the root adds no items, leaving just parser and program.
  ASSERT_EQ(root->Count(), 2);
  TrvsXMLItem* parser = root->Items(0);
  EXPECT_EQ(parser->Items(0)->Prop("text"), "//");
  // Find returns a child index, here matched case-insensitively, which Items then dereferences.
  TrvsXMLItem* keywords = parser->Items(parser->Find("KEYWORDS"));
  ASSERT_EQ(keywords->Count(), 2);
  EXPECT_EQ(keywords->Items(1)->Name, "END");
  // In <END />, the blank before /> is not kept as Text.
  EXPECT_EQ(keywords->Items(1)->Text, "");
  TrvsXMLItem* seq = root->Items(1)->Items(0);
  // Name keeps the start tag's spelling even though the end tag is written "sequence".
  EXPECT_EQ(seq->Name, "Sequence") << "end tags match in any case";
  EXPECT_EQ(seq->Prop("node"), "x");
  // An absent property reads as an empty string rather than raising.
  EXPECT_EQ(seq->Prop("missing"), "");
  EXPECT_EQ(seq->Root(), root);
}

// Every malformed input must be refused with an EStreamError whose message is exactly "Invalid
// file format".
TEST(RvsXml, MalformedTextIsInvalidFileFormat) {
  const char* bad[] = {
      "",
      "<root/>",                                         // no header
      "<?xml version=\"1.0\"?>",                          // no root
      "<?xml version=\"1.0\"?><a><b></a>",                 // wrong end tag
      "<?xml version=\"1.0\"?><a><b/>",                    // unclosed root
      "<?xml version=\"1.0\"?><a <b/></a>",                // < inside a tag
      "<?xml version=\"1.0\"?><a",                        // data ends inside a tag
      "<?xml version=\"1.0\"?><a><!-- never closed </a>",  // comment runs off the end
      "<?xml version=\"1.0\"?></a>",                      // root is an end tag
  };
  for (const char* text : bad) {
    TrvsXMLDocument doc;
    try {
      doc.LoadFromString(text);
      // Reached only if loading returned normally. Exceptions of other types escape the catch and
      // fail the test.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), "Invalid file format") << text;
    }
  }
  // 5000 nested elements are well formed, yet loading must still throw, so reading depth is
  // capped.
  std::string deep = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  for (int i = 0; i < 5000; ++i) deep += "</a>";
  TrvsXMLDocument doc;
  EXPECT_THROW(doc.LoadFromString(deep), EStreamError) << "nesting is bounded";
}

// A value with line breaks, quotes, brackets, ampersands, entity-like text and non-ASCII bytes
// must survive SetProp, saving and reloading unchanged.
TEST(RvsXml, AttributeValuesRoundTrip) {
  TrvsXMLItem item;
  item.Name = "x";
  const std::string value = "a\r\nb\"<c>&d &quot; &#65; 姓名";
  item.SetProp("text", value);
  item.SetProp("pos", "1:2");
  // Setting an existing name again replaces it where it stands, so pos stays second.
  item.SetProp("text", value);  // replaces in place
  // CR, LF, ", <, > and & are each written as decimal references, so the literal "&quot;" in the
  // value becomes "&#38;quot;" and reads back as plain text. Non-ASCII bytes pass through as is.
  EXPECT_EQ(item.Text, " text=\"a&#13;&#10;b&#34;&#60;c&#62;&#38;d &#38;quot; &#38;#65; 姓名\" pos=\"1:2\"");
  TrvsXMLDocument doc;
  doc.Root()->Assign(item);
  TrvsXMLDocument again;
  again.LoadFromString(doc.SaveToString());
  EXPECT_EQ(again.Root()->Prop("text"), value);
  EXPECT_EQ(again.Root()->Prop("pos"), "1:2");

  TrvsXMLItem legacy;
  // Hand-written Text without a leading blank, using the named &quot;, must still parse.
  legacy.Text = "text=\"say &quot;hi&quot; &#10;&amp;\" a=\"\"";  // no leading blank, as hand-written
  // &quot; and &#10; are decoded here, but &amp; stays as written.
  EXPECT_EQ(legacy.Prop("text"), "say \"hi\" \n&amp;");
  EXPECT_TRUE(legacy.HasProp("a"));
  EXPECT_FALSE(legacy.HasProp("ext")) << "names match whole, not as suffixes";
  // The empty reference "&#;" and the unterminated "&#12" stay literal text.
  EXPECT_EQ(UnescapeXMLText("&#321;&#;&#12", TrvsXMLRefs::Exact, true), "A&#;&#12");
}

// Compact output has no whitespace between tags. AutoIndent puts each tag on its own CRLF-ended
// line, indented two blanks per level, and childless items are written as self-closing tags.
TEST(RvsXml, WritesCompactOrIndented) {
  TrvsXMLDocument doc;
  doc.Root()->Name = "program";
  TrvsXMLItem* v = doc.Root()->Add("var");
  v->SetProp("pos", "1:1");
  v->Add("ident")->SetProp("text", "a");
  doc.Root()->Add("empty");
  EXPECT_EQ(doc.SaveToString(),
            "<?xml version=\"1.0\"?><program><var pos=\"1:1\"><ident text=\"a\"/></var><empty/></program>");
  doc.AutoIndent = true;
  EXPECT_EQ(doc.SaveToString(),
            "<?xml version=\"1.0\"?>\r\n<program>\r\n  <var pos=\"1:1\">\r\n    <ident text=\"a\"/>\r\n"
            "  </var>\r\n  <empty/>\r\n</program>\r\n");
  // The stream is left right behind the root's end tag.
  TMemoryStream s(doc.SaveToString() + "REST");
  TrvsXMLDocument back;
  back.LoadFromStream(s);
  // The reader stops right after </program>, so what remains is the indented output's final CRLF
  // followed by REST.
  EXPECT_EQ(s.ReadRest(), "\r\nREST");
  EXPECT_EQ(back.Root()->Items(0)->Items(0)->Prop("text"), "a");

  auto file = (std::filesystem::temp_directory_path() / "rvs_xml_test.xml").string();
  doc.SaveToFile(file);
  TrvsXMLDocument fromFile;
  fromFile.LoadFromFile(file);
  EXPECT_EQ(fromFile.Root()->Count(), 2);
  std::filesystem::remove(file);
}

// Covers ownership: an item has one parent, moving re-parents it, deleting detaches it, and Assign
// copies a whole subtree.
TEST(RvsXml, ItemOperations) {
  TrvsXMLItem root;
  TrvsXMLItem* a = root.Add("a");
  TrvsXMLItem* b = root.Add("b");
  TrvsXMLItem* c = a->Add("c");
  EXPECT_EQ(root.FindItem("B"), b);
  // No child named d exists, so FindItem appends one, raising the count from 2 to 3.
  TrvsXMLItem* d = root.FindItem("d");
  EXPECT_EQ(root.Count(), 3) << "find-or-create appends";
  // AddItem first removes the item from its old parent.
  b->AddItem(c);  // moves from a to b
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(c->Parent(), b);
  root.InsertItem(0, c);
  EXPECT_EQ(root.Items(0), c);
  EXPECT_EQ(b->Count(), 0);
  // Adding root under its own descendant would form a cycle, so the call leaves a unchanged.
  a->AddItem(&root);  // an ancestor cannot become a child
  EXPECT_EQ(a->Count(), 0);
  delete d;  // freeing detaches
  // Root held c, a, b, d after the insert; deleting d leaves three.
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(root.Find("d"), -1);
  // Data is a bare pointer carried along with the item.
  a->Add("x")->Add("y")->Data = &root;
  b->Assign(*a);
  EXPECT_EQ(b->Name, "a");
  ASSERT_EQ(b->Count(), 1);
  // The copy's Data still points at root, so copying is deep for items but not for what Data
  // points to.
  EXPECT_EQ(b->Items(0)->Items(0)->Data, &root);
  EXPECT_NE(b->Items(0), a->Items(0)) << "assign copies deeply";
  // The source lives among the children being replaced, yet a must come out as x with child y.
  a->Assign(*a->Items(0));  // from its own child
  EXPECT_EQ(a->Name, "x");
  EXPECT_EQ(a->Items(0)->Name, "y");
  // An out-of-range index returns nullptr instead of raising.
  EXPECT_EQ(root.Items(99), nullptr);
  root.Clear();
  EXPECT_EQ(root.Count(), 0);
}
