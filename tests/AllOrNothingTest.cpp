// --all-or-nothing: a writing run commits only if it printed no ERROR line. Otherwise it
// prints every line it would have, then one more ERROR line saying that nothing was
// committed, ends with status 2 and leaves the folder exactly as it was: the pair
// untouched, and no pair at all after a create.
#include <filesystem>
#include <map>

#include "ArchiveState.h"
#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::Concat;
using test::OpenedRun;
using test::Padded;
using test::Record;
using TFiles = std::map<std::string, std::string>;

// Printed after the lines for the single files. In a create it still comes before the closing
// "Archive Closed" line.
constexpr const char* kNothingCommitted = "ERROR: Nothing Committed: --all-or-nothing";

// Adds a snapshot of the whole test folder, so that a case can check for stray files as well as
// for the pair's contents.
class AllOrNothingTest : public EndToEndTest {
 protected:
  // Maps each bare file name to the file's bytes. It does not descend into folders and reads every
  // item as a file, so the cases must keep the folder flat.
  TFiles Folder() const {
    TFiles files;
    for (const auto& item : fs::directory_iterator(dir_.Path()))
      files[item.path().filename().string()] = test::ReadFile(item.path().string());
    return files;
  }
};

// Each case starts from the same five files, runs one command with the option in front, and
// compares the printed lines and then the folder, in both directions, with what is expected.
TEST_F(AllOrNothingTest, CommitsOnlyARunWithoutErrors) {
  // `a` fills one sector and `c` is padded from 100 bytes to another, so the IMG file is 4096
  // bytes long and data added to it starts at sector 2.
  const std::string a = test::Pattern(2048, 1), c = test::Pattern(100, 3);
  const std::string b = "new data";
  // `missing.bin` is named in the list but deliberately absent, and ` lead.bin` exists but has a
  // name that add refuses.
  const TFiles before = {{"pack.img", Padded(a) + Padded(c)},
                         {"pack.dir", Record(0, 1, "a.bin") + Record(1, 1, "c.bin")},
                         {"b.bin", b},
                         {" lead.bin", "x"},
                         {"names.txt", "b.bin\nmissing.bin\n"}};
  // The starting folder with some files replaced or added; it cannot express a removal. A delete
  // passes only `pack.dir`, which leaves `pack.img` expected unchanged: the record goes, the data
  // stays.
  const auto with = [&](TFiles changes) {
    TFiles files = before;
    for (auto& [name, bytes] : changes)
      files[name] = bytes;
    return files;
  };
  // Expected even from a create that commits nothing, since the run prints every line it otherwise
  // would.
  const std::vector<std::string> created = {"SUCCESS: Archive Created Successfully",
                                            "SUCCESS: Create Mode Selected"};
  // The counterpart of OpenedRun for a create, with the lines of the case between the mode line
  // and the closing one.
  const auto createdRun = [&](const std::vector<std::string>& lines) {
    return Concat({test::BannerLines(),
                   test::StatusLines(),
                   created,
                   lines,
                   {"SUCCESS: Archive Closed Successfully", ""}});
  };
  struct TCase {
    const char* title;
    std::vector<std::string> arguments;  // after --all-or-nothing
    std::vector<std::string> lines;
    std::vector<std::string> why;  // the starts of standard error's lines
    // The complete folder, not just the changes. A value equal to `before` also marks the case as
    // one that commits nothing, which decides below whether undo files are allowed.
    TFiles after;
  };
  // Most failing cases pair the error with a step that succeeds, so a partial commit would show.
  // In the delete, `?.bin` matches both `a.bin` and `c.bin`, yet both records must survive because
  // `gone.bin` is not found.
  const std::vector<TCase> cases = {
      {"an add with a missing file",
       {"pack.img", "/a", "b.bin", "missing.bin"},
       OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: b.bin",
                  "ERROR: File Not Found: missing.bin", kNothingCommitted}),
       {},
       before},
      {"an add with a name that cannot be stored",
       {"pack.img", "/a", "b.bin", " lead.bin"},
       OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: b.bin",
                  "ERROR: Cannot Add File:  lead.bin", kNothingCommitted}),
       {"Kestovar:  lead.bin: "},
       before},
      {"an add whose list names a missing file",
       {"pack.img", "/a", "@names.txt"},
       OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: b.bin",
                  "ERROR: File Not Found: missing.bin", kNothingCommitted}),
       {},
       before},
      {"an add whose list cannot be read",
       {"pack.img", "/a", "b.bin", "@nowhere.txt"},
       OpenedRun({"SUCCESS: Add Mode Selected", "ERROR: File Not Found: @nowhere.txt",
                  "SUCCESS: Added To Archive: b.bin", kNothingCommitted}),
       {"Kestovar: nowhere.txt: "},
       before},
      {"an add without errors",
       {"pack.img", "/a", "b.bin"},
       OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: b.bin"}),
       {},
       with({{"pack.img", Padded(a) + Padded(c) + Padded(b)},
             {"pack.dir", Record(0, 1, "a.bin") + Record(1, 1, "c.bin") + Record(2, 1, "b.bin")}})},
      {"a delete by a pattern and of a missing name",
       {"pack.img", "/d", "?.bin", "gone.bin"},
       OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: a.bin",
                  "SUCCESS: Removed From Archive: c.bin", "ERROR: Not Found In Archive: gone.bin",
                  kNothingCommitted}),
       {},
       before},
      {"a delete without errors",
       {"pack.img", "/d", "?.bin"},
       OpenedRun({"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: a.bin",
                  "SUCCESS: Removed From Archive: c.bin"}),
       {},
       with({{"pack.dir", ""}})},
      {"a rename of a missing entry beside a good one",
       {"pack.img", "/m", "a.bin", "b.bin", "gone.bin", "d.bin"},
       OpenedRun({"SUCCESS: Rename Mode Selected", "SUCCESS: Renamed In Archive: a.bin -> b.bin",
                  "ERROR: Not Found In Archive: gone.bin", kNothingCommitted}),
       {},
       before},
      {"a rename without errors",
       {"pack.img", "/m", "a.bin", "b.bin"},
       OpenedRun({"SUCCESS: Rename Mode Selected", "SUCCESS: Renamed In Archive: a.bin -> b.bin"}),
       {},
       with({{"pack.dir", Record(0, 1, "b.bin") + Record(1, 1, "c.bin")}})},
      {"a create with a missing file",
       {"new.img", "/n", "b.bin", "missing.bin"},
       createdRun({"SUCCESS: Added To Archive: b.bin", "ERROR: File Not Found: missing.bin",
                   kNothingCommitted}),
       {},
       before},
      {"a create of nothing but a missing file",
       {"new.img", "/n", "missing.bin"},
       createdRun({"ERROR: File Not Found: missing.bin", kNothingCommitted}),
       {},
       before},
      {"a create without errors",
       {"new.img", "/n", "b.bin"},
       createdRun({"SUCCESS: Added To Archive: b.bin"}),
       {},
       with({{"new.img", Padded(b)}, {"new.dir", Record(0, 1, "b.bin")}})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Undo files from a committed case must go too, or the next case that commits nothing would
    // report them as new.
    for (const auto& item : fs::directory_iterator(dir_.Path()))
      fs::remove(item.path());
    for (const auto& [name, bytes] : before)
      test::WriteFile(dir_ / name, bytes);
    std::vector<std::string> arguments = {"--all-or-nothing"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ExpectRun(Run(arguments), c.lines, c.why);
    const TFiles after = Folder();
    // First direction: every expected file is there with the right bytes. The test against `end()`
    // comes first, so a missing file is reported by name and never dereferenced.
    for (const auto& [name, bytes] : c.after) {
      const auto found = after.find(name);
      EXPECT_TRUE(found != after.end() && test::SameBytes(found->second, bytes)) << name;
    }
    // Second direction: nothing unexpected is there. A refused create that left `new.img` behind
    // would pass the loop above and be caught only here.
    for (const auto& [name, bytes] : after) {
      // A commit keeps what an undo of it needs beside the pair (UndoCommandTest); a run
      // that commits nothing leaves nothing of the kind.
      if (name.find(".kestovar-undo") != std::string::npos && c.after != before)
        continue;
      EXPECT_EQ(c.after.count(name), 1u) << name << " is new";
    }
  }
}

}  // namespace
