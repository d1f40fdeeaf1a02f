// A run in a console window of its own, as Explorer opens one for an IMG file dropped onto
// the program: the archive alone lists it, and the window waits for a key before it closes.
// A shared console, as a script or a command prompt has, sees neither.
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"

namespace {

using OwnConsoleTest = ArchiveTest;

class TConsoleSystem : public test::TForwardingSystem {
 public:
  TConsoleSystem(os::TSystem& base, bool own) : TForwardingSystem(base), own_(own) {}
  bool ConsoleIsOwn() override { return own_; }
  void WaitForKey() override { ++waits; }
  int waits = 0;

 private:
  bool own_;
};

TEST_F(OwnConsoleTest, AnArchiveAloneIsListedAndTheWindowWaitsOnlyInAConsoleOfItsOwn) {
  MakePair(test::Pattern(3 * 2048, 7),
           test::Record(0, 1, "texture.bin") + test::Record(1, 2, "model.bin"));
  const std::vector<std::string> listed =
      test::OpenedRun({"SUCCESS: List Mode Selected", test::ListLine(0, 1, "texture.bin"),
                       test::ListLine(1, 2, "model.bin"),
                       "SUCCESS: Listed 2 Entries, 3 Sectors Referenced, 0 Sectors Unreferenced"});
  const std::vector<std::string> usage = test::Concat({test::BannerLines(), test::UsageLines()});
  struct TCase {
    const char* label;
    bool own;
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
    int status;
  };
  const std::vector<TCase> cases = {
      {"dropped onto the program", true, {ImgPath()}, listed, 0},
      {"typed in a shared console", false, {ImgPath()}, usage, 2},
      {"a mode typed in a window of its own", true, {ImgPath(), "/l"}, listed, 0},
      {"nothing at all in a window of its own", true, {}, usage, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    TConsoleSystem system(system_, c.own);
    TMemoryOutput out;
    const std::size_t stderrBefore = system_.Stderr().size();
    const int status = tool::RunProgram(system, c.arguments, out, "Kestovar");
    EXPECT_EQ(test::Lines(out.Text), c.lines);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(system.waits, c.own ? 1 : 0);
    EXPECT_EQ(system_.Stderr().substr(stderrBefore),
              c.own ? "Press any key to close this window." + std::string(os::LineEnd()) : "");
  }
}

}  // namespace
