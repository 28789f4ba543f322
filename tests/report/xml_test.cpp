// The XML document: escaping, attributes, reading, writing, swapping and
// hostile input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "rvlXML.h"
#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_variant.h"

namespace {
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

std::string Save(TrvlXMLDocument& doc, bool indented) {
  TMemoryStream s;
  doc.Indented = indented;
  doc.SaveToStream(s);
  return s.Data();
}

void Load(TrvlXMLDocument& doc, const std::string& bytes) {
  TMemoryStream s(bytes);
  doc.LoadFromStream(s);
}

void LoadPartial(TrvlXMLDocument& doc, const std::string& bytes) {
  doc.LoadFromStream(std::make_unique<TMemoryStream>(bytes), true);
}

// A root "r" with attributes, pages p0..p3 (p2 and p3 unloadable), each with
// two objects and a nested element.
void BuildPages(TrvlXMLDocument& doc) {
  TrvlXMLItem* r = doc.Root();
  r->Name = "previewpages";
  r->SetAttribute("Version", "1");
  for (int i = 0; i < 4; ++i) {
    TrvlXMLItem* page = r->Add();
    page->Name = "page" + std::to_string(i);
    page->Unloadable = i >= 2;
    for (int k = 0; k < 2; ++k) {
      TrvlXMLItem* obj = page->Add();
      obj->Name = "TrvlMemoView";
      obj->SetAttribute("Name", "Memo" + std::to_string(k));
      obj->SetAttribute("Text", "a<b & \"c\"\r\n姓名");
      obj->Add()->Name = "Frame";
    }
  }
}
}  // namespace

TEST(XMLEscape, EscapesTheSixBytesAndNothingElse) {
  struct Case { std::string in, out; } cases[] = {
      {"a<b & \"c\"\r\n", "a&#60;b &#38; &#34;c&#34;&#13;&#10;"},
      {"&quot;", "&#34;"},
      {"x&quot", "x&#38;quot"},
      {">", "&#62;"},
      {"tab\there \x01 \xE5\xA7\x93", "tab\there \x01 \xE5\xA7\x93"},
      {"", ""},
      {std::string(40, 'a') + "<", std::string(40, 'a') + "&#60;"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeXMLText(c.in), c.out) << c.in;
}

TEST(XMLEscape, UnescapesReferencesAndTheFourNames) {
  struct Case { std::string in, out; } cases[] = {
      {"&#65;&amp;&lt;&apos;", "A&<&apos;"},
      {"&quot;&gt;", "\">"},
      {"&amp;lt;", "&lt;"},           // the scan resumes after the produced byte
      {"a&", "a&"},                   // ampersand in the last position
      {"&#", "&#"},                   // nothing after '#'
      {"&#65", "&#65"},               // no semicolon: left as it stands
      {"&#22995;", "\xE5\xA7\x93"},   // above 255: the code point as UTF-8
      {"&#321;", "\xC5\x81"},
      {"&#0000065;", "A"},
      {"&#200;", "\xC8"},             // up to 255: one byte
      {"&#1114111;", "\xF4\x8F\xBF\xBF"},
      {"no refs", "no refs"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeXMLText(c.in), c.out) << c.in;
  for (const char* bad : {"&#x;", "&#12a;", "&#;", "&#-5;", "&#1114112;", "&#99999999999999999999;", "&#x41;"})
    EXPECT_THROW(UnescapeXMLText(bad), EConvertError) << bad;
}

TEST(XMLEscape, RoundTripsEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  all += "&quot;";  // written as an escaped quote, so it comes back as '"'
  std::string back = UnescapeXMLText(EscapeXMLText(all));
  EXPECT_EQ(back, all.substr(0, 256) + "\"");
}

TEST(XMLEscape, VariantText) {
  EXPECT_EQ(VariantToXMLText(Variant(42)), "42");
  EXPECT_EQ(VariantToXMLText(Variant::FromInteger(varByte, 7)), "7");
  EXPECT_EQ(VariantToXMLText(Variant(1122.52041)), "1122.52041");
  EXPECT_EQ(VariantToXMLText(Variant::FromCurrency(12500)), "1.25");
  EXPECT_EQ(VariantToXMLText(Variant("a<\"b\"")), "a&#60;&#34;b&#34;");
  EXPECT_EQ(VariantToXMLText(Variant(true)), "1");
  EXPECT_EQ(VariantToXMLText(Variant(false)), "0");
  EXPECT_EQ(VariantToXMLText(Variant()), "");
  EXPECT_EQ(VariantToXMLText(Variant::Null()), "");
  EXPECT_FALSE(VariantToXMLText(Variant::FromDate(45000)).empty());
}

TEST(XMLAttributes, GetIgnoresCaseAndNeedsASpaceBeforeTheName) {
  TrvlXMLItem item;
  item.Text = "Name=\"M\" Left=\"10\" xTop=\"3\" Amp=\"a&amp;b\" Open=\"x";
  EXPECT_EQ(item.GetAttribute("left"), "10");
  EXPECT_EQ(item.GetAttribute("NAME"), "M");
  EXPECT_EQ(item.GetAttribute("Top"), "");  // only a space separates attributes
  EXPECT_EQ(item.GetAttribute("Width"), "");
  EXPECT_EQ(item.GetAttribute("Amp"), "a&b");
  EXPECT_EQ(item.GetAttribute("Open"), "");  // no closing quote
  EXPECT_EQ(item.GetAttribute(""), "");
  item.Text = "Bad=\"&#12a;\"";
  EXPECT_THROW(item.GetAttribute("Bad"), EConvertError);
}

TEST(XMLAttributes, SetKeepsOrderAndCallerCase) {
  struct Case { std::string before, name, value, after; } cases[] = {
      {"Name=\"M\" Left=\"10\" Top=\"2\"", "Left", "5", "Name=\"M\" Left=\"5\" Top=\"2\""},
      {"", "Left", "5", "Left=\"5\""},
      {"Name=\"M\"", "Left", "5", "Name=\"M\" Left=\"5\""},
      {"Name=\"M\" ", "Left", "5", "Name=\"M\" Left=\"5\""},
      {"left=\"1\" Top=\"2\"", "LEFT", "<", "LEFT=\"&#60;\" Top=\"2\""},
      {"Name=\"M\" Left=\"open", "Left", "5", "Name=\"M\" Left=\"5\""},
  };
  for (const auto& c : cases) {
    TrvlXMLItem item;
    item.Text = c.before;
    item.SetAttribute(c.name, c.value);
    EXPECT_EQ(item.Text, c.after) << c.before;
  }
  TrvlXMLItem item;
  item.SetAttribute("Text", "a \"quoted\" & <tagged>\r\n");
  EXPECT_EQ(item.GetAttribute("text"), "a \"quoted\" & <tagged>\r\n");
}

TEST(XMLItem, OwnershipMovesAndLookups) {
  TrvlXMLItem root;
  TrvlXMLItem* a = root.Add();
  a->Name = "Alpha";
  TrvlXMLItem* b = root.Add();
  b->Name = "beta";
  TrvlXMLItem* c = b->Add();
  c->Name = "gamma";
  EXPECT_EQ(root.Find("ALPHA"), 0);
  EXPECT_EQ(root.Find("gamma"), -1);
  EXPECT_EQ(root.FindItem("BETA"), b);
  TrvlXMLItem* made = root.FindItem("delta");
  EXPECT_EQ(root.IndexOf(made), 2);
  EXPECT_EQ(made->Name, "delta");

  root.AddItem(c);  // moved from b to the end of root
  EXPECT_EQ(c->Parent(), &root);
  EXPECT_EQ(b->Count(), 0);
  EXPECT_EQ(root.IndexOf(c), 3);
  root.AddItem(a);  // within the same parent: to the end
  EXPECT_EQ(root.IndexOf(a), 3);
  root.InsertItem(0, a);
  EXPECT_EQ(root.IndexOf(a), 0);
  EXPECT_THROW(a->AddItem(&root), Exception);  // no owner
  b->Add()->Name = "x";
  EXPECT_THROW(b->Items(0)->AddItem(b), Exception);  // own descendant
  EXPECT_THROW(root.Items(9), Exception);
  EXPECT_THROW(root.InsertItem(9, c), Exception);

  std::unique_ptr<TrvlXMLItem> taken = c->Detach();
  EXPECT_EQ(taken->Parent(), nullptr);
  EXPECT_EQ(root.IndexOf(c), -1);
  b->AddItem(std::move(taken));
  EXPECT_EQ(b->Count(), 2);

  b->Unloadable = true;
  b->Clear();
  EXPECT_EQ(b->Count(), 0);
  EXPECT_FALSE(b->Loaded);
  a->Clear();
  EXPECT_TRUE(a->Loaded);
}

TEST(XMLFindItem, NonAsciiNamesMatchIgnoringCase) {
  TrvlXMLItem root;
  root.Add()->Name = "Straße";
  root.Add()->Name = "ÄBC";
  EXPECT_EQ(root.Find("STRASSE"), -1);
  EXPECT_EQ(root.Find("äbc"), 1);
}

TEST(XMLRead, ElementShapes) {
  struct Case { const char* body; int children; } cases[] = {
      {"<a/>", 0},
      {"<a x=\"1\"/>", 0},
      {"<a x=\"1\" />", 0},
      {"<a></a>", 0},
      {"<a x=\"1\"></a>", 0},
      {"<a>text is not kept</a>", 0},
      {"<a><b/><c></c><d x=\"1\"/></a>", 3},
      {"<!-- note --><a><!-- inner <b/> --><b/></a>", 1},
      {"<!----><a><b/></A>", 1},
  };
  for (const auto& c : cases) {
    TrvlXMLDocument doc;
    Load(doc, kHeader + c.body);
    EXPECT_EQ(doc.Root()->Name, "a") << c.body;
    EXPECT_EQ(doc.Root()->Count(), c.children) << c.body;
    EXPECT_EQ(doc.Root()->Value, "") << c.body;
  }
}

TEST(XMLRead, TagTextSplitsAtTheFirstSpace) {
  TrvlXMLDocument doc;
  Load(doc, kHeader + "<a   x=\"1\"  y=\"2\" ><b/></a>");
  EXPECT_EQ(doc.Root()->Text, "  x=\"1\"  y=\"2\"");
  EXPECT_EQ(doc.Root()->GetAttribute("y"), "2");
}

TEST(XMLRead, MismatchedEndTagFailsButEndOfInputIsAccepted) {
  TrvlXMLDocument doc;
  try {
    Load(doc, kHeader + "<a><b/></c>");
    FAIL() << "mismatched end tag accepted";
  } catch (const TrvlInvalidXMLException& e) {
    EXPECT_STREQ(e.what(), "Invalid file format");
  }
  EXPECT_EQ(doc.Root()->Count(), 1);  // what was read stays
  Load(doc, kHeader + "<a><b/>");
  EXPECT_EQ(doc.Root()->Name, "a");
  EXPECT_EQ(doc.Root()->Count(), 1);
  Load(doc, kHeader + "<a><b/><!-- unterminated");
  EXPECT_EQ(doc.Root()->Count(), 1);
}

TEST(XMLRead, StructuralFaults) {
  const char* inputs[] = {
      "<root/>",                                        // no header
      "",                                               // nothing at all
      "<?xml version=\"1.0\"?><a <b/></a>",             // '<' inside a tag
      "<?xml version=\"1.0\"?><a x=\"1",                // input ends inside a tag
      "<?xml version=\"1.0\"?><a><b></a>",              // b closed by a's end tag
      "<?xml",                                          // header cut off
  };
  for (const char* in : inputs) {
    TrvlXMLDocument doc;
    EXPECT_THROW(Load(doc, in), TrvlInvalidXMLException) << in;
  }
}

TEST(XMLRead, HeaderSetsLegacyEncoding) {
  struct Case { const char* header; bool legacy; } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>", false},
      {"<?xml version=\"1.1\"?>", false},
      {"<?xml?>", false},
      {"<?xml version=\"1\"?>", false},
      {"<?xml version=>", false},
  };
  for (const auto& c : cases) {
    TrvlXMLDocument doc;
    Load(doc, std::string(c.header) + "<a/>");
    EXPECT_EQ(doc.LegacyEncoding, c.legacy) << c.header;
  }
}

TEST(XMLRead, DeepNestingIsAFormatErrorNotACrash) {
  std::string deep = kHeader;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  TrvlXMLDocument doc;
  EXPECT_THROW(Load(doc, deep), TrvlInvalidXMLException);
  std::string fine = kHeader;
  for (int i = 0; i < 100; ++i) fine += "<a>";
  Load(doc, fine);
  EXPECT_EQ(doc.Root()->Count(), 1);
}

TEST(XMLRead, ReaderLeavesTheStreamAfterWhatItConsumed) {
  TMemoryStream s(kHeader + "<a/>tail");
  {
    TrvlXMLReader reader(s);
    reader.ReadHeader();
    TrvlXMLItem item;
    EXPECT_TRUE(reader.ReadRootItem(item, true));
  }
  EXPECT_EQ(s.ReadRest(), "tail");
}

TEST(XMLWrite, IndentedTreeIsFourLines) {
  TrvlXMLDocument doc;
  doc.Root()->Name = "r";
  doc.Root()->Add()->Name = "c";
  EXPECT_EQ(Save(doc, true), kHeader + "\r\n<r>\r\n  <c/>\r\n</r>\r\n");
  EXPECT_EQ(Save(doc, false), kHeader + "<r><c/></r>");
}

TEST(XMLWrite, AttributesValuesAndUnloadMarker) {
  TrvlXMLDocument doc;
  TrvlXMLItem* r = doc.Root();
  r->Name = "r";
  r->Text = " x=\"1\"";  // a leading space is not doubled
  TrvlXMLItem* v = r->Add();
  v->Name = "v";
  v->Value = "raw &#60;";
  TrvlXMLItem* u = r->Add();
  u->Name = "u";
  u->Unloadable = true;
  EXPECT_EQ(Save(doc, false), kHeader + "<r x=\"1\"><v>raw &#60;</v><u  ld=\"0\"/></r>");  // empty text, then the marker
}

TEST(XMLWrite, RoundTripIsByteExact) {
  for (bool indented : {true, false}) {
    TrvlXMLDocument doc;
    BuildPages(doc);
    std::string first = Save(doc, indented);
    TrvlXMLDocument again;
    Load(again, first);
    EXPECT_EQ(Save(again, indented), first);
    TrvlXMLDocument partial;
    LoadPartial(partial, first);
    EXPECT_EQ(Save(partial, indented), first);
  }
}

TEST(XMLSwap, PartialLoadingLeavesMarkedElementsInTheStream) {
  TrvlXMLDocument doc;
  BuildPages(doc);
  std::string bytes = Save(doc, true);
  TrvlXMLDocument partial;
  LoadPartial(partial, bytes);
  TrvlXMLItem* p3 = partial.Root()->Items(3);
  EXPECT_TRUE(p3->Unloadable);
  EXPECT_FALSE(p3->Loaded);
  EXPECT_EQ(p3->Count(), 0);
  EXPECT_EQ(partial.Root()->Items(1)->Count(), 2);
  partial.LoadItem(p3);
  EXPECT_TRUE(p3->Loaded);
  ASSERT_EQ(p3->Count(), 2);
  EXPECT_EQ(p3->Items(1)->GetAttribute("Name"), "Memo1");
  EXPECT_EQ(p3->Items(1)->GetAttribute("Text"), "a<b & \"c\"\r\n姓名");
  EXPECT_EQ(partial.SwapFileName(), "");  // the source serves; no file was made
}

TEST(XMLSwap, UnloadLoadAndSaveGiveTheSameBytes) {
  auto folder = std::filesystem::temp_directory_path() / "rvl_swap_test";
  std::filesystem::create_directories(folder);
  TrvlXMLDocument doc;
  doc.SwapFolder = folder.string();
  BuildPages(doc);
  std::string expected = Save(doc, true);

  TrvlXMLItem* p2 = doc.Root()->Items(2);
  TrvlXMLItem* p3 = doc.Root()->Items(3);
  doc.UnloadItem(doc.Root()->Items(0));  // not unloadable: nothing happens
  EXPECT_EQ(doc.Root()->Items(0)->Count(), 2);
  doc.UnloadItem(p2);
  doc.UnloadItem(p3);
  EXPECT_FALSE(p2->Loaded);
  EXPECT_EQ(p2->Count(), 0);
  std::string swap = doc.SwapFileName();
  ASSERT_FALSE(swap.empty());
  EXPECT_EQ(std::filesystem::path(swap).parent_path(), folder);
  EXPECT_EQ(std::filesystem::path(swap).filename().string().substr(0, 2), "rv");
  EXPECT_TRUE(std::filesystem::exists(swap));
  EXPECT_EQ(Save(doc, true), expected);  // swapped items are read back while writing
  EXPECT_FALSE(p2->Loaded);

  p2->SetAttribute("Changed", "1");  // the attribute text in memory wins over the swap copy
  doc.LoadItem(p2);
  EXPECT_TRUE(p2->Loaded);
  EXPECT_EQ(p2->Count(), 2);
  EXPECT_EQ(p2->GetAttribute("Changed"), "1");
  p2->Text.clear();
  EXPECT_EQ(Save(doc, true), expected);

  doc.UnloadItem(p2);  // a second time: appended, still right
  doc.LoadItem(p2);
  EXPECT_EQ(Save(doc, true), expected);
  std::filesystem::remove_all(folder);
}

TEST(XMLSwap, UnloadingAfterPartialLoadingCopiesTheSource) {
  TrvlXMLDocument doc;
  BuildPages(doc);
  std::string expected = Save(doc, false);
  TrvlXMLDocument partial;
  LoadPartial(partial, expected);
  TrvlXMLItem* p3 = partial.Root()->Items(3);
  partial.LoadItem(p3);
  partial.UnloadItem(p3);  // makes a swap file; p2 still points into the source bytes
  EXPECT_FALSE(partial.SwapFileName().empty());
  EXPECT_EQ(Save(partial, false), expected);
  partial.LoadItem(partial.Root()->Items(2));
  EXPECT_EQ(partial.Root()->Items(2)->Count(), 2);
}

TEST(XMLSwap, SwapFileIsDeletedOnClearReloadAndDestruction) {
  std::string bytes;
  {
    TrvlXMLDocument doc;
    BuildPages(doc);
    bytes = Save(doc, false);
  }
  enum How { kClear, kReload, kDestroy };
  for (How how : {kClear, kReload, kDestroy}) {
    std::string swap;
    {
      TrvlXMLDocument doc;
      Load(doc, bytes);
      doc.UnloadItem(doc.Root()->Items(2));
      swap = doc.SwapFileName();
      ASSERT_TRUE(std::filesystem::exists(swap));
      if (how == kClear) doc.Clear();
      if (how == kReload) Load(doc, bytes);
      if (how != kDestroy) {
        EXPECT_FALSE(std::filesystem::exists(swap)) << how;
        EXPECT_EQ(doc.SwapFileName(), "");
      }
    }
    EXPECT_FALSE(std::filesystem::exists(swap)) << how;
  }
}

TEST(XMLSwap, FullLoadKeepsTheUnloadableMark) {
  TrvlXMLDocument doc;
  Load(doc, kHeader + "<r><p  ld=\"0\"><o/></p><q a=\"1\" LD=\"0\"/><s ld=\"0\"/></r>");
  TrvlXMLItem* p = doc.Root()->Items(0);
  EXPECT_TRUE(p->Unloadable);
  EXPECT_TRUE(p->Loaded);
  EXPECT_EQ(p->Text, "");
  EXPECT_EQ(doc.Root()->Items(1)->Text, "a=\"1\"");
  EXPECT_FALSE(doc.Root()->Items(2)->Unloadable);  // the marker needs its leading space
  EXPECT_EQ(Save(doc, false), kHeader + "<r><p  ld=\"0\"><o/></p><q a=\"1\" ld=\"0\"/><s ld=\"0\"/></r>");
}

TEST(XMLHostile, TruncationsAndMutationsNeverCrash) {
  TrvlXMLDocument doc;
  BuildPages(doc);
  std::string good = Save(doc, true);
  good.insert(good.find("<page1"), "<!-- c -- -> --->--><!---->");
  // Every prefix, and single-byte mutations with the bytes the reader cares about.
  for (size_t n = 0; n <= good.size(); n += 3) {
    for (bool partial : {false, true}) {
      TrvlXMLDocument d;
      try {
        if (partial) LoadPartial(d, good.substr(0, n));
        else Load(d, good.substr(0, n));
        Save(d, false);
      } catch (const Exception&) {
      }
    }
  }
  const char mutations[] = {'<', '>', '/', '"', ' ', '-', '!', '&', '\0'};
  for (size_t i = 0; i < good.size(); i += 7) {
    for (char m : mutations) {
      std::string bad = good;
      bad[i] = m;
      TrvlXMLDocument d;
      try {
        LoadPartial(d, bad);
        for (int k = 0; k < d.Root()->Count(); ++k) {
          d.LoadItem(d.Root()->Items(k));
          if (k < d.Root()->Count()) (void)d.Root()->Items(k)->GetAttribute("Text");
        }
        Save(d, true);
      } catch (const Exception&) {
      }
    }
  }
}

TEST(XMLRead, DocumentWithoutElementSavesAsItsHeader) {
  for (const char* in : {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?></x>", "<?xml version=\"1.0\"?><!-- -->"}) {
    TrvlXMLDocument doc;
    Load(doc, in);
    EXPECT_EQ(doc.Root()->Name, "") << in;
    EXPECT_EQ(Save(doc, false), kHeader) << in;
  }
}

TEST(XMLWrite, TextEndingInSpaceOrSlashReadsBackTheSame) {
  // "a/ " on an element with children must not come back as an empty element;
  // blanks in front of a text read from a file stay as many.
  for (std::string text : {"a/ ", "x=\"1\" ", "x=\"1\"  ", "  x=\"1\"", "    ge0", "  "}) {
    TrvlXMLDocument doc;
    doc.Root()->Name = "r";
    doc.Root()->Text = text;
    doc.Root()->Add()->Name = "c";
    TrvlXMLDocument back;
    Load(back, Save(doc, false));
    EXPECT_EQ(back.Root()->Text, text);
    EXPECT_EQ(back.Root()->Count(), 1) << text;
  }
}

// A reader that only reads from now on (a forked process) writes nothing:
// a page it read back is dropped again, while a page the document had in
// memory before, changed since it was read back, stays as it is.
TEST(XMLSwap, PrivateReaderDropsWhatItReadAndKeepsWhatWasChanged) {
  auto doc = std::make_unique<TrvlXMLDocument>();
  BuildPages(*doc);
  TrvlXMLItem* p2 = doc->Root()->Items(2);
  TrvlXMLItem* p3 = doc->Root()->Items(3);
  doc->UnloadItem(p2);
  doc->UnloadItem(p3);
  doc->LoadItem(p2);
  p2->Items(0)->SetAttribute("Text", "changed");
  const std::string swap = doc->SwapFileName();
  ASSERT_TRUE(doc->FlushSwap());
  const auto size = std::filesystem::file_size(swap);

  doc->ReadSwapPrivately();
  doc->UnloadItem(p2);
  EXPECT_TRUE(p2->Loaded);
  EXPECT_EQ(p2->Items(0)->GetAttribute("Text"), "changed");
  doc->LoadItem(p3);
  ASSERT_EQ(p3->Count(), 2);
  EXPECT_EQ(p3->Items(1)->GetAttribute("Name"), "Memo1");
  doc->UnloadItem(p3);
  EXPECT_FALSE(p3->Loaded);
  EXPECT_EQ(p3->Count(), 0);
  doc->LoadItem(p3);  // read again from the same place
  EXPECT_EQ(p3->Items(1)->GetAttribute("Text"), "a<b & \"c\"\r\n姓名");
  EXPECT_EQ(std::filesystem::file_size(swap), size);
  doc.reset();
  EXPECT_TRUE(std::filesystem::exists(swap)) << "the file is the parent's";
  std::filesystem::remove(swap);
}

// Processes forked from the one that wrote the swap file read pages from it
// side by side (rvl export --jobs). A forked process shares the file
// position of the descriptors it inherits, so reading through the inherited
// stream mixes up the readers' seeks and reads; each reads through its own,
// writes nothing and leaves the file to the parent.
TEST(XMLSwap, ForkedReadersReadTheSwapFileSideBySide) {
  TrvlXMLDocument doc;
  TrvlXMLItem* r = doc.Root();
  r->Name = "previewpages";
  constexpr int kPages = 300;
  // Larger than the C stream's buffer, so a read takes several system calls.
  const std::string padding(5000, 'x');
  for (int i = 0; i < kPages; ++i) {
    TrvlXMLItem* page = r->Add();
    page->Name = "page0";
    page->Unloadable = true;
    TrvlXMLItem* memo = page->Add();
    memo->Name = "m";
    memo->SetAttribute("n", std::to_string(i));
    memo->SetAttribute("pad", padding);
  }
  for (int i = 0; i < kPages; ++i) doc.UnloadItem(r->Items(i));
  const std::string swap = doc.SwapFileName();
  ASSERT_FALSE(swap.empty());
  ASSERT_TRUE(doc.FlushSwap());
  const auto size = std::filesystem::file_size(swap);

  // Every page read back and its number checked, `rounds` times, front to
  // back or back to front, each dropped again unless `keep`; the number of
  // wrong pages.
  auto readAll = [&doc, r](bool backwards, int rounds, bool keep) {
    int wrong = 0;
    for (int round = 0; round < rounds; ++round) {
      for (int k = 0; k < kPages; ++k) {
        const int i = backwards ? kPages - 1 - k : k;
        TrvlXMLItem* page = r->Items(i);
        try {
          doc.LoadItem(page);
          if (page->Count() != 1 || page->Items(0)->GetAttribute("n") != std::to_string(i)) ++wrong;
        } catch (const Exception&) {
          ++wrong;
        }
        if (!keep) doc.UnloadItem(page);
      }
    }
    return wrong;
  };
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      doc.ReadSwapPrivately();
      const int wrong = readAll(c == 1, 20, false);
      doc.Clear();  // the file is the parent's: it stays
      _exit(wrong == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // The parent reads through its own stream meanwhile (swapping out would
  // append to the file).
  EXPECT_EQ(readAll(false, 1, true), 0);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a forked reader met a wrong page";
  }
  ASSERT_TRUE(std::filesystem::exists(swap));
  EXPECT_EQ(std::filesystem::file_size(swap), size + 0u) << "forked readers write nothing";
}
