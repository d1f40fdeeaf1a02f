// --dry-run: a writing run that only shows what it would do prints the lines and ends with
// the status of the real run, and makes no change at all: no file of the folder is
// created, written, cut, synced, renamed or removed, not even for a moment. The runs go
// through the whole program in-process, on a system that records every such change.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "ArchiveState.h"
#include "FaultSystem.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"
#include "RebuildMarks.h"
#include "RecordingSystem.h"
#include "TestSupport.h"
#include "VyxArchive.h"

namespace {

namespace fs = std::filesystem;
using test::Padded;
using test::Record;

// Every file of the folder with its bytes and its time of last change.
struct TFolderState {
  std::map<std::string, std::string> Bytes;
  std::map<std::string, fs::file_time_type> Changed;
  bool operator==(const TFolderState& other) const {
    return Bytes == other.Bytes && Changed == other.Changed;
  }
};

TFolderState StateOf(const fs::path& folder) {
  TFolderState state;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(item.path(), folder).generic_string();
    state.Bytes[name] = item.is_directory() ? "<folder>" : test::ReadFile(item.path().string());
    state.Changed[name] = item.last_write_time();
  }
  return state;
}

struct TRunResult {
  int Status = 0;
  std::string Stdout;
  std::string Stderr;
};

TRunResult RunIn(os::TSystem& base, const std::vector<std::string>& arguments,
                 const std::string& input = "") {
  test::TFaultSystem system(base);
  system.CaptureStandardStreams();
  system.FeedStandardInput(input);
  TMemoryOutput out;
  TRunResult result;
  result.Status = tool::RunProgram(system, arguments, out, "Kestovar");
  result.Stdout = out.Text;
  result.Stderr = system.Stderr();
  return result;
}

class DryRunTest : public testing::Test {
 protected:
  std::string At(const std::string& name) const { return dir_ / name; }
  test::TTempDir dir_;
};

TEST_F(DryRunTest, ChangesNothingAndPrintsWhatTheRealRunPrints) {
  const std::string a = test::Pattern(3000, 1), b = test::Pattern(5000, 2);
  // Two live entries and a dead sector between them, for the rebuild to free.
  const test::TPairBytes pair{Padded(a) + Padded("dead") + Padded("c"),
                              Record(0, 2, "a.bin") + Record(3, 1, "c.bin")};
  struct TCase {
    const char* title;
    std::vector<std::string> arguments;  // of the real run
    bool realRunChanges;
    std::map<std::string, std::string> extraFiles = {};
    bool held = false;  // another run holds the pair meanwhile
    // The mark of a rebuild that a cut left beside the pair, with the rebuilt files among
    // the extra files.
    std::optional<archive::TRebuildMark::TState> mark = std::nullopt;
    // A real run first, whose change the run undoes; and whether a cut then left the kept
    // DIR file in the DIR file's place, the undo half done.
    std::vector<std::string> change = {};
    bool undoHalfDone = false;
    std::string input = "";  // on standard input, for the file `-`
  };
  using TState = archive::TRebuildMark::TState;
  const std::string rebuiltImg = "pack.img.kestovar-rebuilt",
                    rebuiltDir = "pack.dir.kestovar-rebuilt";
  const std::map<std::string, std::string> rebuilt = {
      {rebuiltImg, Padded(a) + Padded("c")},
      {rebuiltDir, Record(0, 2, "a.bin") + Record(2, 1, "c.bin")}};
  const std::string img = At("pack.img");
  const std::vector<TCase> cases = {
      {"add, one replacing an entry, one missing",
       {img, "/a", At("b.bin"), At("a.bin"), At("missing.bin")},
       true},
      {"add of the same file twice", {img, "/a", At("b.bin"), At("b.bin")}, true},
      {"add of a file whose name is refused",
       {img, "/a", At("b.bin"), At(" lead.bin")},
       true,
       {{" lead.bin", "x"}}},
      {"delete by a pattern and a missing name", {img, "/d", "?.bin", "gone.bin"}, true},
      {"delete of an entry", {img, "/d", "c.bin"}, true},
      {"create", {At("new.img"), "/n", At("b.bin"), At("a.bin")}, true},
      {"create of a pair that is there", {img, "/n", At("b.bin")}, false},
      // Standard input is read to its end, as the real run reads it, and none of it stored.
      {"add of standard input, then a file",
       {"--as=piped.bin", img, "/a", "-", At("b.bin")},
       true,
       {},
       false,
       std::nullopt,
       {},
       false,
       test::Pattern(3 * test::TFaultSystem::kStdinPiece + 100, 3)},
      {"create from standard input",
       {"--as=piped.bin", At("new.img"), "/n", "-"},
       true,
       {},
       false,
       std::nullopt,
       {},
       false,
       test::Pattern(5000, 4)},
      {"create in a folder that is not there", {At("nowhere/new.img"), "/n", At("b.bin")}, false},
      {"rename, a swap and a missing entry",
       {img, "/m", "a.bin", "tmp", "c.bin", "a.bin", "tmp", "c.bin", "gone.bin", "x.bin"},
       true},
      {"rebuild", {img, "/r"}, true},
      {"rebuild with a file in its way",
       {img, "/r"},
       false,
       {{"pack.img.kestovar-rebuilt", "foreign"}}},
      {"delete from a pair another run holds", {img, "/d", "a.bin"}, false, {}, true},
      {"delete where a rebuild was committed, nothing swapped in",
       {img, "/d", "c.bin"},
       true,
       rebuilt,
       false,
       TState::Committed},
      {"rebuild where a rebuild's files stand under its mark of intent",
       {img, "/r"},
       true,
       rebuilt,
       false,
       TState::Intent},
      {"add under --all-or-nothing with an error",
       {"--all-or-nothing", img, "/a", At("b.bin"), At("missing.bin")},
       false},
      {"create under --all-or-nothing with an error",
       {"--all-or-nothing", At("new.img"), "/n", At("b.bin"), At("missing.bin")},
       false},
      {"undo of an add", {img, "/u"}, true, {}, false, std::nullopt, {img, "/a", At("b.bin")}},
      {"undo with nothing to undo", {img, "/u"}, false},
      {"undo that a cut left half done",
       {img, "/u"},
       true,
       {},
       false,
       std::nullopt,
       {img, "/d", "c.bin"},
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(dir_.Path());
    fs::create_directory(dir_.Path());
    test::WriteFile(img, pair.Img);
    test::WriteFile(At("pack.dir"), pair.Dir);
    test::WriteFile(At("a.bin"), a);
    test::WriteFile(At("b.bin"), b);
    for (const auto& [name, bytes] : c.extraFiles)
      test::WriteFile(At(name), bytes);
    if (c.mark) {
      const bool committed = *c.mark == TState::Committed;
      test::WriteFile(At("pack.img.kestovar-rebuild"),
                      test::MarkOf(dir_.Path().string(), *c.mark, "pack.img", "pack.dir",
                                   committed ? rebuiltImg : "", committed ? rebuiltDir : ""));
    }
    if (!c.change.empty()) {
      ASSERT_EQ(RunIn(os::PlatformSystem(), c.change).Status, 0);
    }
    if (c.undoHalfDone)
      fs::rename(At("pack.dir.kestovar-undo"), At("pack.dir"));
    const std::vector<std::string>& real = c.arguments;
    std::vector<std::string> dry = real;
    dry.insert(dry.begin(), "--dry-run");

    // Both read the folder's files, so they come before any holder: where share modes
    // exist, a held pair cannot be read.
    const TFolderState before = StateOf(dir_.Path());
    test::TRecordingSystem recording(os::PlatformSystem(), dir_.Path().string());
    std::unique_ptr<archive::TVYX3Archive> holder;
    if (c.held)
      holder = std::make_unique<archive::TVYX3Archive>(os::PlatformSystem(), img,
                                                       archive::TArchiveAccess::Write);
    const TRunResult shown = RunIn(recording, dry, c.input);
    EXPECT_TRUE(recording.Log().empty())
        << recording.Log().size() << " changes, the first to " << recording.Log().front().Name;
    holder.reset();  // where share modes exist, the pair can be read only once it is let go
    EXPECT_TRUE(StateOf(dir_.Path()) == before);

    if (c.held)
      holder = std::make_unique<archive::TVYX3Archive>(os::PlatformSystem(), img,
                                                       archive::TArchiveAccess::Write);
    const TRunResult done = RunIn(os::PlatformSystem(), real, c.input);
    holder.reset();
    EXPECT_EQ(shown.Stdout, done.Stdout);
    EXPECT_EQ(shown.Stderr, done.Stderr);
    EXPECT_EQ(shown.Status, done.Status);
    EXPECT_EQ(StateOf(dir_.Path()).Bytes != before.Bytes, c.realRunChanges);
  }
}

}  // namespace
