// The prepared report files of tests/data/prepared are made here, from the
// shipped certificate template, and must stay what the store writes today:
// the command-line tests and the fuzz seeds read them. With
// LUMENO_WRITE_FIXTURES=1 the test writes them instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pages_fixture.h"

namespace {

class PreparedFixtures : public PagesTest {
 protected:
  void Check(const std::string& name, const std::string& bytes) {
    const std::string file = std::string(LUMENO_TEST_DATA) + "/prepared/" + name;
    if (std::getenv("LUMENO_WRITE_FIXTURES")) {
      SaveFileSafely(file, [&](TStream& s) { s.WriteString(bytes); });
      return;
    }
    EXPECT_EQ(ReadFileBytes(file), bytes) << file << " differs from what the store writes";
  }
};

// Three certificates with an outline entry and an anchor per name.
TEST_F(PreparedFixtures, Certificates) {
  Start();
  for (const char* name : {"张三", "李四", "王五"}) {
    Pages().AddPage(Page());
    Pages().Outline().LevelRoot();
    Pages().Outline().AddItem(name, 20);
    Pages().AddAnchor(name);
    Memo("Memo2")->SetText(name);
    Pages().AddObject(Band());
  }
  Pages().FinishBuild();
  Check("certificates.rvp", Saved());
}

}  // namespace
