// The store of built pages: source copies and aliases, pages as differences,
// page objects rebuilt from them and their cache, page sizes.
#include <gtest/gtest.h>

#include "pages_fixture.h"

namespace {

TEST_F(PagesTest, SourcePagesGiveEveryObjectAnAlias) {
  Start();
  TrvlDictionary& d = Pages().Dictionary();
  ASSERT_EQ(d.Count(), 4);
  EXPECT_EQ(d.GetSourceName("b1"), "Page0.MasterData1");
  EXPECT_EQ(d.GetSourceName("m1"), "Page0.Memo1");
  EXPECT_EQ(d.GetSourceName("m3"), "Page0.Memo3");
  EXPECT_EQ(Memo("Memo2")->Alias, "m2");
  TrvlComponent* copy = d.GetObject("m2");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Memo("Memo2")->Twin.get(), copy);
  EXPECT_EQ(copy->Twin.get(), Memo("Memo2"));
  EXPECT_EQ(copy->Name(), "Memo2");
  EXPECT_EQ(static_cast<TrvlMemoView*>(copy)->Text(), Memo("Memo2")->Text());
  EXPECT_EQ(copy->SourceText.rfind("TrvlMemoView ", 0), 0u) << copy->SourceText;
  Pages().FinishBuild();
  EXPECT_EQ(copy->Twin.get(), nullptr);
}

TEST(Dictionary, AliasesCountUpFromTheFirstFreeNumber) {
  TrvlDictionary d;
  EXPECT_EQ(d.AddUnique("m", "Page0.Memo1", nullptr), "m1");
  EXPECT_EQ(d.AddUnique("m", "Page0.Memo2", nullptr), "m2");
  EXPECT_EQ(d.AddUnique("b", "Page0.Band1", nullptr), "b1");
  for (int i = 3; i <= 700; ++i) d.AddUnique("m", "Page0.Memo" + std::to_string(i), nullptr);
  EXPECT_EQ(d.AddUnique("m", "Page0.Next", nullptr), "m701");
  // A gap below the used probe is not looked for.
  d.Add("x7", "Page0.Lone", nullptr);
  EXPECT_EQ(d.AddUnique("x", "Page0.Other", nullptr), "x1");
  EXPECT_EQ(d.GetSourceName("m701"), "Page0.Next");
  EXPECT_EQ(d.GetSourceName("nope"), "");
  EXPECT_EQ(d.GetObject("nope"), nullptr);
}

TEST_F(PagesTest, PagesHoldOnlyTheDifferences) {
  Build({"张三", "李四"});
  ASSERT_EQ(Pages().Count(), 2);
  EXPECT_EQ(PageXml(0),
            "<page0><b1 t=\"20\"><m1 u=\"荣誉证书\"/><m2 u=\"张三\"/>"
            "<m3 u=\"在本年度工作中表现突出，成绩优异，特发此证，以资鼓励。\"/></b1></page0>");
  EXPECT_NE(PageXml(1).find("<m2 u=\"李四\"/>"), std::string::npos);
}
}  // namespace
