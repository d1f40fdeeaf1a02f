// A power cut at any moment of a command: every file-system operation the command issues is
// recorded, the states a cut could leave are built from that log (CrashStates.h), and in
// each one the pair is opened with the tool's own code and checked. What must hold:
// nothing garbled, no entry lost that the run did not remove, every added entry absent or
// whole, a replaced file old or new but never cut; and once a run has ended well, the pair
// it leaves is on stable storage (an extracted file need not be, like tar's).
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "ArchiveState.h"
#include "CrashStates.h"
#include "Exceptions.h"
#include "FaultSystem.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"
#include "RecordedIdentities.h"
#include "RecordingSystem.h"
#include "TestSupport.h"
#include "VyxArchive.h"

namespace {

using test::TDiskFiles;
using test::TDiskImage;
using test::TPairBytes;

// Enough distinct states per scenario to reach well into the mixes of kept and lost parts;
// fewer under Windows, where laying out and opening each state costs many times more.
const std::size_t kStatesPerScenario = test::RunsHere(test::TOn::Windows) ? 1000 : 2000;
constexpr int kEntries = 2000;
// Entries of eight sectors each, at the end of the directory, for extraction to replace.
constexpr int kBigEntries = 8;

struct TScenario {
  const char* Title;
  std::vector<std::string> Mode;  // the mode and, for extraction, the folder
  std::vector<std::string> Names;
  std::set<std::string> Deleting;             // folded names whose entries may go
  std::map<std::string, std::string> Adding;  // file name -> bytes
  // The pair to start from, where it is not the fixture's.
  std::string Img, Dir;
  // A run made before the recorded one, whose change the recorded run undoes: the mode and
  // the names (sources among Adding).
  std::vector<std::string> Change = {};
};

class CrashStateTest : public testing::Test {
 protected:
  // 2,000 entries over a small IMG file: sixteen 4 KiB blocks of DIR records, entries that
  // share sectors, one entry of no sectors.
  void SetUp() override {
    img_ = test::Pattern(8 * 2048, 3);
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = (i % 3 == 0 ? "keep-" : "entry-") + std::to_string(i) + ".bin";
      dir_ += test::Record(static_cast<std::uint32_t>(i % 8), i == 7 ? 0 : 1, name);
    }
    for (int i = 0; i < kBigEntries; ++i)
      dir_ += test::Record(0, 8, "big-" + std::to_string(i) + ".bin");
    // Thousands of states are laid out and opened: memory is the place for them where the
    // system offers a folder in it.
    const std::filesystem::path memory = "/dev/shm";
    check_ = std::filesystem::is_directory(memory) ? std::make_unique<test::TTempDir>(memory)
                                                   : std::make_unique<test::TTempDir>();
  }

  // Runs the scenario on a fresh pair, then checks every crash state explored from its log.
  void Explore(TScenario s) {
    if (s.Dir.empty()) {
      s.Img = img_;
      s.Dir = dir_;
    }
    test::TTempDir work;
    test::WriteFile(work / "pack.img", s.Img);
    test::WriteFile(work / "pack.dir", s.Dir);
    std::filesystem::create_directory(work.Path() / "src");
    for (const auto& [name, bytes] : s.Adding)
      test::WriteFile(work / ("src/" + name), bytes);
    std::filesystem::create_directory(work.Path() / "out");
    for (int i = 0; i < kBigEntries; ++i)
      test::WriteFile(work / ("out/big-" + std::to_string(i) + ".bin"), "the user's own file");

    if (!s.Change.empty()) {
      test::TFaultSystem quiet(os::PlatformSystem());
      quiet.CaptureStandardStreams();
      std::vector<std::string> change = {work / "pack.img"};
      for (const std::string& word : s.Change)
        change.push_back(s.Adding.count(word) ? work / test::NativeSeparators("src/" + word)
                                              : word);
      TMemoryOutput changeOut;
      ASSERT_EQ(tool::RunProgram(quiet, change, changeOut, "Kestovar"), 0) << quiet.Stderr();
      changed_ = test::ReadPair(work / "pack.img", work / "pack.dir");
    }
    test::TRecordingSystem recording(os::PlatformSystem(), work.Path().string());
    test::TFaultSystem system(recording);  // never armed: it only keeps the output
    system.CaptureStandardStreams();
    std::vector<std::string> arguments = {work / "pack.img"};
    for (const std::string& word : s.Mode)
      arguments.push_back(word == "out" ? work / "out" : word);
    for (const std::string& name : s.Names)
      arguments.push_back(s.Adding.count(name) ? work / test::NativeSeparators("src/" + name)
                                               : name);
    TMemoryOutput out;
    const int status = tool::RunProgram(system, arguments, out, "Kestovar");
    ASSERT_EQ(status, 0) << system.Stderr();
    const TPairBytes finalPair = test::ReadPair(work / "pack.img", work / "pack.dir");

    const test::TCrashStates states(recording.Initial(), recording.InitialFiles(), recording.Log());
    std::size_t failed = 0;
    std::string first;
    const std::size_t checked =
        states.Explore(kStatesPerScenario, 7,
                       [&](std::size_t count, const TDiskImage& image, const TDiskFiles& files) {
                         std::map<std::string, os::TFileIdentity> identities;
                         for (const auto& [name, file] : files) {
                           if (recording.Identities().count(file) != 0)
                             identities[name] = recording.Identities().at(file);
                         }
                         const std::string problem = Problem(s, image, identities);
                         if (problem.empty())
                           return;
                         if (failed++ == 0)
                           first = problem + " (cut after operation " + std::to_string(count) +
                                   " of " + std::to_string(states.Operations()) + ")";
                       });
    EXPECT_EQ(failed, 0u) << failed << " of " << checked
                          << " crash states break the promise; the first: " << first;
    // Once the run has ended well, what it did is on stable storage.
    const TDiskImage synced = states.SyncedOnly(states.Operations());
    EXPECT_TRUE(
        test::SameBytes(synced.count("pack.img") ? synced.at("pack.img") : "", finalPair.Img))
        << "the IMG file as synced at the end";
    EXPECT_TRUE(
        test::SameBytes(synced.count("pack.dir") ? synced.at("pack.dir") : "", finalPair.Dir))
        << "the DIR file as synced at the end";
    std::cout << "  " << s.Title << ": " << checked << " crash states checked from "
              << states.Operations() << " operations\n";
  }

  // What is wrong with the pair as a cut left it, once the tool's own code has opened (and
  // so repaired) it; empty when nothing is. The files get back the identities they had in
  // the recorded run, which a rebuild's mark names.
  std::string Problem(const TScenario& s, const TDiskImage& image,
                      const std::map<std::string, os::TFileIdentity>& identities) {
    test::WriteImage(check_->Path().string(), image,
                     [](const std::string& name) { return name.rfind("src/", 0) == 0; });
    try {
      test::TRecordedIdentities system(os::PlatformSystem(), check_->Path().string(), identities);
      archive::TVYX3Archive archive(system, *check_ / "pack.img", archive::TArchiveAccess::Write);
    } catch (const os::Exception& failure) {
      return "the pair does not open: " + failure.Message();
    }
    const TPairBytes after = test::ReadPair(*check_ / "pack.img", *check_ / "pack.dir");
    if (s.Mode.front() == "/u")
      return UndoProblem(s, after, identities);
    if (s.Mode.front() == "/r") {
      // The old layout or the new one: the same records in order, the same data.
      const auto old = test::Records(s.Dir), now = test::Records(after.Dir);
      if (now.size() != old.size())
        return std::to_string(now.size()) + " records where there were " +
               std::to_string(old.size());
      for (std::size_t i = 0; i < old.size(); ++i) {
        if (now[i].Raw.substr(4) != old[i].Raw.substr(4))
          return "record " + std::to_string(i) + " changed beyond its Offset";
        if (test::EntryData(after.Img, now[i]) != test::EntryData(s.Img, old[i]))
          return "the data of " + old[i].NameText() + " changed";
      }
      // The open has completed or undone the rebuild: nothing of it is left.
      for (const auto& item : std::filesystem::directory_iterator(check_->Path())) {
        if (item.path().filename().string().find(".kestovar-") != std::string::npos)
          return item.path().filename().string() + " was left beside the pair";
      }
      return "";
    }
    if (s.Mode.front() == "/x") {
      if (!(after == TPairBytes{img_, dir_}))
        return "extraction changed the pair";
      for (const std::string& name : s.Names) {
        const auto target = image.find("out/" + name);
        if (target == image.end())
          return "the replaced file " + name + " is gone";
        if (target->second != "the user's own file" && target->second != img_)
          return "the replaced file " + name + " is neither the old one nor the new one: " +
                 std::to_string(target->second.size()) + " bytes";
      }
      return "";
    }
    if (after.Dir.size() % 32 != 0)
      return "a record written in part";
    const auto before = test::Records(s.Dir);
    std::set<std::string> oldRaw, nowRaw, completeNew;
    for (const auto& r : before)
      oldRaw.insert(r.Raw);
    for (const auto& r : test::Records(after.Dir)) {
      nowRaw.insert(r.Raw);
      if (oldRaw.count(r.Raw)) {
        if (test::EntryData(after.Img, r) != test::EntryData(img_, r))
          return "the data of " + r.NameText() + " changed";
        continue;
      }
      const auto source = s.Adding.find(r.NameText());
      if (source == s.Adding.end())
        return "a record nobody wrote: \"" + r.NameText() + "\"";
      if (test::EntryData(after.Img, r) != test::Padded(source->second))
        return "an added entry is not whole: " + r.NameText();
      completeNew.insert(test::FoldCase(r.NameText()));
    }
    for (const auto& r : before) {
      const std::string folded = test::FoldCase(r.NameText());
      if (!nowRaw.count(r.Raw) && !s.Deleting.count(folded) && !completeNew.count(folded))
        return "lost " + r.NameText();
    }
    return "";
  }

  // An undo cut off: the pair before the change or, not undone yet, the one after it, in
  // which case the undo run again gives back the one before.
  std::string UndoProblem(const TScenario& s, TPairBytes after,
                          const std::map<std::string, os::TFileIdentity>& identities) {
    const TPairBytes before{s.Img, s.Dir};
    if (after == before)
      return "";
    if (!(after == changed_))
      return "the pair is neither the one before the change nor the one after it";
    test::TRecordedIdentities system(os::PlatformSystem(), check_->Path().string(), identities);
    test::TFaultSystem quiet(system);
    quiet.CaptureStandardStreams();
    TMemoryOutput out;
    if (tool::RunProgram(quiet, {*check_ / "pack.img", "/u"}, out, "Kestovar") != 0)
      return "the undo run again fails: " + quiet.Stderr();
    after = test::ReadPair(*check_ / "pack.img", *check_ / "pack.dir");
    if (!(after == before))
      return "the undo run again does not give back the pair before the change";
    return "";
  }

  std::string img_, dir_;
  std::unique_ptr<test::TTempDir> check_;
  TPairBytes changed_;  // the pair after the change that an undo scenario undoes
};

std::map<std::string, std::string> Sources(int count, int replacing) {
  std::map<std::string, std::string> sources;
  for (int i = 0; i < count; ++i) {
    // Every third of the first entries' names is taken again; the rest are new.
    const std::string name = i < replacing ? "entry-" + std::to_string(3 * i + 1) + ".bin"
                                           : "new-" + std::to_string(i) + ".bin";
    sources[name] = test::Pattern(static_cast<std::size_t>(1 + (i * 397) % 3000),
                                  static_cast<unsigned>(100 + i));
  }
  return sources;
}

std::vector<std::string> NamesOf(const std::map<std::string, std::string>& sources) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : sources)
    names.push_back(name);
  return names;
}

TEST_F(CrashStateTest, AddOneFile) {
  const auto sources = Sources(1, 0);
  Explore({"add one", {"/a"}, NamesOf(sources), {}, sources, {}, {}});
}

TEST_F(CrashStateTest, BulkAddWithReplacements) {
  const auto sources = Sources(200, 50);
  Explore({"bulk add with replacements", {"/a"}, NamesOf(sources), {}, sources, {}, {}});
}

TEST_F(CrashStateTest, DeleteOne) {
  Explore({"delete one", {"/d"}, {"entry-4.bin"}, {"ENTRY-4.BIN"}, {}, {}, {}});
}

TEST_F(CrashStateTest, DeleteMany) {
  std::vector<std::string> names;
  std::set<std::string> folded;
  for (int i = 1; i < kEntries; i += 5) {
    const std::string name = (i % 3 == 0 ? "keep-" : "entry-") + std::to_string(i) + ".bin";
    names.push_back(name);
    folded.insert(test::FoldCase(name));
  }
  Explore({"delete many", {"/d"}, names, folded, {}, {}, {}});
}

// Entries of one to twelve sectors with dead sectors between them, the largest one last in
// the file, so that everything moves and the most moves last.
TEST_F(CrashStateTest, Rebuild) {
  std::string img, dir;
  for (int i = 0; i < 40; ++i) {
    const int sectors = i == 39 ? 12 : 1 + i % 4;
    const std::string data =
        test::Pattern(static_cast<std::size_t>(sectors) * 2048, static_cast<unsigned>(50 + i));
    if (i % 3 != 1)  // every third entry is gone, its sectors dead
      dir += test::Record(static_cast<std::uint32_t>(img.size() / 2048),
                          static_cast<std::uint32_t>(sectors), "part-" + std::to_string(i));
    img += data;
  }
  Explore({"rebuild", {"/r"}, {}, {}, {}, img, dir});
}

TEST_F(CrashStateTest, UndoOfBulkAdd) {
  const auto sources = Sources(60, 15);
  std::vector<std::string> change = {"/a"};
  for (const std::string& name : NamesOf(sources))
    change.push_back(name);
  Explore({"undo of a bulk add", {"/u"}, {}, {}, sources, {}, {}, change});
}

TEST_F(CrashStateTest, UndoOfDeleteMany) {
  std::vector<std::string> change = {"/d"};
  for (int i = 2; i < kEntries; i += 7)
    change.push_back((i % 3 == 0 ? "keep-" : "entry-") + std::to_string(i) + ".bin");
  Explore({"undo of a delete of many", {"/u"}, {}, {}, {}, {}, {}, change});
}

TEST_F(CrashStateTest, ExtractReplacingFiles) {
  std::vector<std::string> names;
  for (int i = 0; i < kBigEntries; ++i)
    names.push_back("big-" + std::to_string(i) + ".bin");
  Explore({"extract replacing files", {"/x", "out"}, names, {}, {}, {}, {}});
}

}  // namespace
