// Every failure point of every command, one at a time: the k-th file operation of a kind
// fails, for k = 1, 2, ... until a run no longer reaches k. After each run the pair is read
// back from disk and must hold everything the run was not asked to change, byte for byte,
// and every report line must have been true when it was printed. Windows refuses to read a
// file the archive holds with no sharing, so there the lines are checked against the pair
// as the run left it instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "ArchiveState.h"
#include "Exceptions.h"
#include "FaultSystem.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "TextOutput.h"
#include "VyxArchive.h"

namespace {

using test::TPairBytes;

// Report lines kept in memory, each with the pair as it stood on disk when it was printed
// where the platform lets another reader in while the archive is open.
class TSnapshotOutput : public os::TTextOutput {
 public:
  struct TLine {
    std::string Text;
    std::optional<TPairBytes> Pair;
  };
  // Without `snapshot` the lines are kept without the pair.
  explicit TSnapshotOutput(std::function<TPairBytes()> snapshot) : snapshot_(std::move(snapshot)) {}
  void WriteLine(const std::string& text) override {
    lines.push_back({text, snapshot_ ? std::optional<TPairBytes>(snapshot_()) : std::nullopt});
  }
  void Flush() override {}
  std::vector<TLine> lines;

 private:
  std::function<TPairBytes()> snapshot_;
};

enum class TCommand { Add, Delete, Extract, Rebuild, Rename, Undo };

struct TScenario {
  const char* Title;
  TCommand Command;
  // Add: source file names; delete and extract: requested names; rename: OLD NEW pairs;
  // undo: the source file names of the add it undoes.
  std::vector<std::string> Names;
};

// The pair every run starts from: names that differ only in letter case, an entry of no
// sectors, and data of several copy pieces.
struct TOriginalEntry {
  std::string Name;
  std::size_t Bytes;
};
// Long names fill the records, so that a record written in part shows as a garbled one.
const std::vector<TOriginalEntry> kOriginal = {
    {"keep1-with-a-long-name", 3000},
    {"a.bin", 2048},
    {"b.bin", 130000},
    {"keep2-with-a-long-name", 1},
    {"c.bin", 5000},
    {"A.BIN", 100},
    {"keep3-with-a-long-name", 0},
    {"keep4-with-a-long-name", 70000},
};

// What the add scenarios append: a new name, a replacement of two entries (a.bin and
// A.BIN) with a source of several pieces, and an empty file.
const std::map<std::string, std::size_t> kSources = {
    {"new1.bin", 5000}, {"a.bin", 130000}, {"new2.bin", 0}};

const std::vector<TScenario> kScenarios = {
    {"add one", TCommand::Add, {"new1.bin"}},
    {"add several with a replacement", TCommand::Add, {"new1.bin", "a.bin", "new2.bin"}},
    {"delete one", TCommand::Delete, {"b.bin"}},
    {"delete several",
     TCommand::Delete,
     {"a.bin", "c.bin", "missing.bin", "keep2-with-a-long-name"}},
    // Rebuilt from the pair without a.bin and c.bin, whose sectors are dead then.
    {"rebuild", TCommand::Rebuild, {}},
    {"extract several",
     TCommand::Extract,
     {"a.bin", "b.bin", "keep3-with-a-long-name", "missing", "c.bin"}},
    // A swap through a free name, and a chain.
    {"rename a swap and a chain",
     TCommand::Rename,
     {"b.bin", "tmp.bin", "c.bin", "b.bin", "tmp.bin", "c.bin", "keep1-with-a-long-name", "k.bin",
      "k.bin", "k2.bin"}},
    {"undo an add with a replacement", TCommand::Undo, {"new1.bin", "a.bin", "new2.bin"}},
};

struct TKindCase {
  test::TOperation Operation;
  test::TFailure Failure;
  const char* Title;
};
using test::TFailure;
using test::TOperation;
const std::vector<TKindCase> kKinds = {
    {TOperation::Open, TFailure::Refused, "open refused"},
    {TOperation::Read, TFailure::Short, "short read"},
    {TOperation::Read, TFailure::Refused, "read error"},
    {TOperation::Write, TFailure::Short, "short write"},
    {TOperation::Write, TFailure::Refused, "write error"},
    {TOperation::SetSize, TFailure::Refused, "length change"},
    {TOperation::Copy, TFailure::Short, "copy stops half-way"},
    {TOperation::Copy, TFailure::Refused, "copy fails"},
    {TOperation::Rename, TFailure::Refused, "rename fails"},
    {TOperation::Sync, TFailure::Refused, "sync fails"},
};

bool Matches(const std::string& requested, const std::string& nameText) {
  return test::SameNameText(requested, nameText);
}

bool AnyMatches(const std::vector<std::string>& names, const std::string& nameText) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return Matches(n, nameText); });
}

// The status of a scenario's run that nothing failed: 2 where it asks for a name the
// archive does not have, 0 where everything it asks can be done.
int PlainRunStatus(const TScenario& s) {
  const bool asksForAMissingName = s.Command != TCommand::Add && s.Command != TCommand::Rebuild &&
                                   std::any_of(s.Names.begin(), s.Names.end(), [](const auto& n) {
                                     return n.rfind("missing", 0) == 0;
                                   });
  return asksForAMissingName ? 2 : 0;
}

class FailurePointSweep : public testing::Test {
 protected:
  void SetUp() override {
    std::string img, dir;
    unsigned seed = 1;
    for (const TOriginalEntry& e : kOriginal) {
      const std::string data = test::Pattern(e.Bytes, seed++);
      dir += test::Record(static_cast<std::uint32_t>(img.size() / 2048),
                          static_cast<std::uint32_t>((e.Bytes + 2047) / 2048), e.Name);
      img += test::Padded(data);
    }
    original_ = {img, dir};
    for (const auto& [name, bytes] : kSources)
      sourceBytes_[name] = test::Pattern(bytes, seed++);
  }

  std::string ImgPath() const { return work_ / "pack.img"; }
  std::string DirPath() const { return work_ / "pack.dir"; }
  std::string OutDir() const { return work_ / "out"; }

  // Lays the pair, the sources and the extraction folder afresh, with a file already at
  // one target path so that a failed extraction can be seen to leave it alone.
  void Lay(const TScenario& s) {
    for (const auto& item : std::filesystem::directory_iterator(work_.Path())) {
      std::filesystem::remove_all(item.path());
    }
    test::WriteFile(ImgPath(), original_.Img);
    test::WriteFile(DirPath(), LaidDir(s));
    std::filesystem::create_directory(work_.Path() / "src");
    for (const auto& [name, bytes] : sourceBytes_)
      test::WriteFile(work_ / ("src/" + name), bytes);
    std::filesystem::create_directory(OutDir());
    test::WriteFile(OutDir() + "/b.bin", "a file the user had");
    if (s.Command == TCommand::Undo) {
      // The change to undo, made whole by a run nothing fails.
      ASSERT_EQ(PlainRun(AddArguments(s)), 0);
      changed_ = test::ReadPair(ImgPath(), DirPath());
    }
  }

  int PlainRun(const std::vector<std::string>& arguments) {
    test::TFaultSystem quiet(os::PlatformSystem());
    quiet.CaptureStandardStreams();
    TSnapshotOutput out(nullptr);
    return tool::RunProgram(quiet, arguments, out, "Kestovar");
  }

  std::vector<std::string> AddArguments(const TScenario& s) const {
    std::vector<std::string> arguments = {ImgPath(), "/a"};
    for (const auto& n : s.Names)
      arguments.push_back(work_ / test::NativeSeparators("src/" + n));
    return arguments;
  }

  // The DIR file a scenario starts from.
  std::string LaidDir(const TScenario& s) const {
    if (s.Command != TCommand::Rebuild)
      return original_.Dir;
    return original_.Dir.substr(0, 32) + original_.Dir.substr(64, 64) + original_.Dir.substr(160);
  }

  std::vector<std::string> Arguments(const TScenario& s) const {
    std::vector<std::string> arguments = {ImgPath()};
    switch (s.Command) {
      case TCommand::Add:
        return AddArguments(s);
      case TCommand::Undo:
        arguments.push_back("/u");
        break;
      case TCommand::Delete:
        arguments.push_back("/d");
        arguments.insert(arguments.end(), s.Names.begin(), s.Names.end());
        break;
      case TCommand::Extract:
        arguments.push_back("/x");
        arguments.push_back(OutDir());
        arguments.insert(arguments.end(), s.Names.begin(), s.Names.end());
        break;
      case TCommand::Rebuild:
        arguments.push_back("/r");
        break;
      case TCommand::Rename:
        arguments.push_back("/m");
        arguments.insert(arguments.end(), s.Names.begin(), s.Names.end());
        break;
    }
    return arguments;
  }

  // The DIR file once a rename scenario's pairs have all had their turn, one after another.
  std::string RenamedDir(const TScenario& s) const {
    std::string dir = original_.Dir;
    for (std::size_t p = 0; p + 1 < s.Names.size(); p += 2) {
      for (std::size_t at = 0; at < dir.size(); at += 32) {
        if (test::Records(dir.substr(at, 32)).front().NameText() == s.Names[p])
          dir.replace(at + 8, 24, test::Record(0, 0, s.Names[p + 1]).substr(8));
      }
    }
    return dir;
  }

  // The data the last original entry of that name holds.
  std::string OriginalData(const std::string& requested) const {
    std::string data;
    bool found = false;
    for (const auto& r : test::Records(original_.Dir)) {
      if (Matches(requested, r.NameText())) {
        data = test::EntryData(original_.Img, r);
        found = true;
      }
    }
    EXPECT_TRUE(found) << requested;
    return data;
  }

  void CheckRun(const TScenario& s, test::TOperation failed, int status, const std::string& report,
                const std::vector<TSnapshotOutput::TLine>& lines);
  // `atEnd` is the pair as the run left it, for lines printed without theirs; null when the
  // run broke off, so that the end no longer shows what each line saw.
  void CheckLines(const TScenario& s, const std::vector<TSnapshotOutput::TLine>& lines,
                  const TPairBytes* atEnd);
  void CheckPair(const TScenario& s, int status, const std::vector<TSnapshotOutput::TLine>& lines);

  test::TTempDir work_;
  TPairBytes original_;
  TPairBytes changed_;  // the pair an undo scenario starts from
  std::map<std::string, std::string> sourceBytes_;
};

void FailurePointSweep::CheckRun(const TScenario& s, test::TOperation failed, int status,
                                 const std::string& report,
                                 const std::vector<TSnapshotOutput::TLine>& lines) {
  ASSERT_FALSE(lines.empty());
  const bool closed = lines[lines.size() - 2].Text == "SUCCESS: Archive Closed Successfully";
  std::size_t errors = 0, reasons = 0;
  for (const TSnapshotOutput::TLine& l : lines) {
    if (l.Text.rfind("ERROR: ", 0) != 0 || l.Text.rfind("ERROR: Not Found In Archive", 0) == 0)
      continue;
    ++errors;
    // A refused rebuild gives its cause on the line itself; every other failure of a
    // file says on standard error which file of the run it was and why.
    if (l.Text.rfind("ERROR: Cannot Rebuild Archive: ", 0) != 0)
      ++reasons;
  }
  if (status != 1 && errors == 0) {
    // Only what serves an undo may take a failure without a word: a commit that cannot
    // keep what an undo needs is made all the same and leaves nothing to undo, and an
    // undo's record that cannot be read at the open vouches for nothing there. The run is
    // then the plain run.
    EXPECT_EQ(status, PlainRunStatus(s));
    EXPECT_EQ(report, "");
    EXPECT_TRUE(closed);
    if (s.Command != TCommand::Undo) {
      EXPECT_TRUE(s.Command == TCommand::Add || s.Command == TCommand::Delete ||
                  s.Command == TCommand::Rename)
          << "a failure was delivered and nothing reported it";
      EXPECT_FALSE(std::filesystem::exists(ImgPath() + ".kestovar-undo"));
      EXPECT_FALSE(std::filesystem::exists(DirPath() + ".kestovar-undo"));
    }
  } else if (status != 1) {
    // The one failure that was delivered must show: as its own error line, never hidden
    // behind success lines alone, and with the status that says not everything was done.
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(test::LinesStartWith(
        report, std::vector<std::string>(reasons, "Kestovar: " + work_.Path().string())));
    const bool openFailed = std::any_of(lines.begin(), lines.end(), [](const auto& l) {
      return l.Text.rfind("ERROR: Cannot Open Archive: ", 0) == 0;
    });
    EXPECT_TRUE(closed || openFailed);
  } else {
    // Unguarded are the directory rewrite of add and delete, and reading the directory
    // while a command looks for the entries it was given.
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(s.Command == TCommand::Add || s.Command == TCommand::Delete ||
                s.Command == TCommand::Rename || failed == test::TOperation::Read);
    EXPECT_EQ(report.rfind("Exception E", 0), 0u) << report;
    EXPECT_FALSE(closed);
  }
  const TPairBytes after = test::ReadPair(ImgPath(), DirPath());
  CheckLines(s, lines, status != 1 ? &after : nullptr);
  CheckPair(s, status, lines);
}

// Each line must have been true when it was printed.
void FailurePointSweep::CheckLines(const TScenario& s,
                                   const std::vector<TSnapshotOutput::TLine>& lines,
                                   const TPairBytes* atEnd) {
  const std::string added = "SUCCESS: Added To Archive: ";
  const std::string removed = "SUCCESS: Removed From Archive: ";
  const std::string extracted = "SUCCESS: Extracted From Archive: ";
  const std::string cannotExtract = "ERROR: Cannot Extract File: ";
  const std::string cannotOpen = "ERROR: Cannot Open Archive: ";
  std::map<std::string, int> extractedCount;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i].Text;
    const TPairBytes* const pair = lines[i].Pair ? &*lines[i].Pair : atEnd;
    SCOPED_TRACE(text);
    // A line with no pair to check against is left to the checks of the pair after the run.
    if (text.rfind(added, 0) == 0 && pair != nullptr) {
      const std::string name = text.substr(added.size());
      const auto records = test::Records(pair->Dir);
      // The newest record of that name holds the whole file.
      auto last = std::find_if(records.rbegin(), records.rend(),
                               [&](const auto& r) { return r.NameText() == name; });
      ASSERT_NE(last, records.rend()) << "reported added but not in the DIR file";
      EXPECT_EQ(test::EntryData(pair->Img, *last), test::Padded(sourceBytes_.at(name)));
    } else if (text.rfind(removed, 0) == 0 && pair != nullptr) {
      const std::string name = text.substr(removed.size());
      for (const auto& r : test::Records(pair->Dir)) {
        EXPECT_FALSE(Matches(name, r.NameText())) << "reported removed but still in the DIR";
      }
    } else if (text.rfind(extracted, 0) == 0) {
      const std::string name = text.substr(extracted.size());
      EXPECT_EQ(test::ReadFile(OutDir() + "/" + name), OriginalData(name));
      ++extractedCount[name];
    } else if (text.rfind(cannotExtract, 0) == 0) {
      const std::string name = text.substr(cannotExtract.size());
      const std::string target = OutDir() + "/" + name;
      if (name == "b.bin") {
        EXPECT_EQ(test::ReadFile(target), "a file the user had");
      } else {
        EXPECT_FALSE(std::filesystem::exists(target)) << "a failed extraction left a file";
      }
    } else if (text.rfind("SUCCESS: Renamed In Archive: ", 0) == 0 && pair != nullptr) {
      EXPECT_TRUE(test::SameBytes(pair->Dir, RenamedDir(s))) << "reported renamed, not in the DIR";
    } else if (text == "SUCCESS: Last Change Undone" && pair != nullptr) {
      EXPECT_TRUE(*pair == original_) << "reported undone, not the pair before the change";
    } else if (text.rfind(cannotOpen, 0) == 0 && s.Command == TCommand::Undo && pair != nullptr) {
      EXPECT_TRUE(*pair == changed_ || *pair == original_);
    } else if (text.rfind(cannotOpen, 0) == 0 && pair != nullptr) {
      EXPECT_TRUE(*pair == (TPairBytes{original_.Img, LaidDir(s)}));
    }
  }
  if (s.Command == TCommand::Extract) {
    // No temporary file is left behind, whatever failed.
    std::set<std::string> expected = {"b.bin"};
    for (const auto& [name, count] : extractedCount)
      expected.insert(name);
    std::set<std::string> present;
    for (const auto& item : std::filesystem::directory_iterator(OutDir())) {
      present.insert(item.path().filename().string());
    }
    EXPECT_EQ(present, expected);
  }
}

void FailurePointSweep::CheckPair(const TScenario& s, int status,
                                  const std::vector<TSnapshotOutput::TLine>& lines) {
  // The pair opens afresh.
  try {
    archive::TVYX3Archive reopened(os::PlatformSystem(), ImgPath(), archive::TArchiveAccess::Write);
  } catch (const os::Exception& failure) {
    ADD_FAILURE() << "the pair no longer opens: " << failure.Message();
  }
  const TPairBytes after = test::ReadPair(ImgPath(), DirPath());
  if (s.Command == TCommand::Extract) {
    EXPECT_TRUE(after == original_) << "extraction changed the pair";
    return;
  }
  if (s.Command == TCommand::Rebuild) {
    // The old layout or the packed one, completed or undone by the open: the same records
    // in their order, every entry's data as it was, nothing left beside the pair.
    const TPairBytes laid{original_.Img, LaidDir(s)};
    const auto old = test::Records(laid.Dir), now = test::Records(after.Dir);
    ASSERT_EQ(now.size(), old.size());
    std::size_t packed = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
      EXPECT_EQ(now[i].Raw.substr(4), old[i].Raw.substr(4)) << "record " << i;
      EXPECT_EQ(test::EntryData(after.Img, now[i]), test::EntryData(laid.Img, old[i]))
          << "the data of " << old[i].NameText();
      packed += old[i].Size * std::size_t{2048};
    }
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const auto& l) {
      return l.Text.rfind("SUCCESS: Archive Rebuilt: ", 0) == 0;
    });
    if (reported) {
      EXPECT_EQ(after.Img.size(), packed) << "reported rebuilt but not packed";
    }
    for (const auto& item : std::filesystem::directory_iterator(work_.Path())) {
      EXPECT_EQ(item.path().filename().string().find(".kestovar-"), std::string::npos)
          << item.path();
    }
    return;
  }
  if (s.Command == TCommand::Undo) {
    // Undone or not, once the open has completed what a failure stopped short; and where
    // not, the undo run again gives back the pair before the change.
    EXPECT_TRUE(after == original_ || after == changed_) << "neither before nor after the change";
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const auto& l) {
      return l.Text == "SUCCESS: Last Change Undone";
    });
    EXPECT_TRUE(after == original_ || !reported) << "reported undone but not undone";
    if (after == changed_) {
      EXPECT_EQ(PlainRun({ImgPath(), "/u"}), 0);
      EXPECT_TRUE(test::ReadPair(ImgPath(), DirPath()) == original_);
    }
    return;
  }
  if (s.Command == TCommand::Rename) {
    // One commit for every pair: the old DIR file or the whole new one, the data in place,
    // and nothing of the commit left beside the pair but what it keeps for an undo.
    const bool renamed = after.Dir == RenamedDir(s);
    EXPECT_TRUE(renamed || after.Dir == original_.Dir) << "neither the old names nor the new";
    EXPECT_TRUE(after.Img == original_.Img) << "a rename changed the IMG file";
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const auto& l) {
      return l.Text.rfind("SUCCESS: Renamed In Archive: ", 0) == 0;
    });
    EXPECT_TRUE(renamed || !reported) << "reported renamed but not renamed";
    for (const auto& item : std::filesystem::directory_iterator(work_.Path())) {
      const std::string name = item.path().filename().string();
      EXPECT_TRUE(name.find(".kestovar-") == std::string::npos ||
                  name == "pack.img.kestovar-undo" || name == "pack.dir.kestovar-undo")
          << item.path();
    }
    return;
  }
  const auto before = test::Records(original_.Dir);
  const auto now = test::Records(after.Dir);
  EXPECT_EQ(after.Dir.size() % 32, 0u);
  std::set<std::string> reported;
  std::set<std::string> reportedAdded;
  // The IMG file only grows, by the data of each add reported, in that order: every byte it
  // held is still there, and nothing of a failed add is left behind.
  std::string imgExpected = original_.Img;
  for (const auto& l : lines) {
    for (const std::string prefix :
         {"SUCCESS: Added To Archive: ", "SUCCESS: Removed From Archive: "}) {
      if (l.Text.rfind(prefix, 0) == 0)
        reported.insert(l.Text.substr(prefix.size()));
    }
    const std::string added = "SUCCESS: Added To Archive: ";
    if (l.Text.rfind(added, 0) == 0) {
      reportedAdded.insert(l.Text.substr(added.size()));
      imgExpected += test::Padded(sourceBytes_.at(l.Text.substr(added.size())));
    }
  }
  // A run that broke off after its commit may have stored adds it never got to report.
  const bool brokenOff = status == 1;
  if (brokenOff) {
    EXPECT_TRUE(after.Img.compare(0, original_.Img.size(), original_.Img) == 0)
        << "bytes the IMG file held were changed";
  } else {
    EXPECT_TRUE(test::SameBytes(after.Img, imgExpected)) << "the IMG file after the run";
  }
  // Every record on disk is one that was there or one the run appended; nothing garbled.
  std::set<std::string> known;
  for (const auto& r : before)
    known.insert(r.Raw);
  for (std::size_t i = 0; i < now.size(); ++i) {
    const bool appended = s.Command == TCommand::Add && sourceBytes_.count(now[i].NameText()) &&
                          now[i].Offset * std::uint64_t{2048} >= original_.Img.size();
    EXPECT_TRUE(known.count(now[i].Raw) || appended) << "record " << i << " is neither old nor new";
    if (appended) {
      // A new entry is complete, or it is not there at all; and it is there only if its
      // add was reported or the run broke off after storing it.
      EXPECT_TRUE(reportedAdded.count(now[i].NameText()) || brokenOff)
          << "record " << i << " not reported";
      EXPECT_EQ(test::EntryData(after.Img, now[i]),
                test::Padded(sourceBytes_.at(now[i].NameText())));
    }
  }
  // Every entry the run was not asked to change keeps its record and its data.
  for (const auto& r : before) {
    const bool asked = AnyMatches(s.Names, r.NameText());
    const bool present =
        std::any_of(now.begin(), now.end(), [&](const auto& n) { return n.Raw == r.Raw; });
    if (!asked) {
      EXPECT_TRUE(present) << "lost " << r.NameText();
      continue;
    }
    const bool matchedReport =
        std::any_of(reported.begin(), reported.end(),
                    [&](const std::string& n) { return Matches(n, r.NameText()); });
    if (!present) {
      // Gone only when its removal or its replacement was reported, or when the run that
      // was deleting it broke off in the unguarded rewrite; a replaced entry only once its
      // successor is complete (checked above for every appended record).
      const bool successor = std::any_of(now.begin(), now.end(), [&](const auto& n) {
        return n.Offset * std::uint64_t{2048} >= original_.Img.size() &&
               Matches(n.NameText(), r.NameText());
      });
      const bool brokenOffDelete = s.Command == TCommand::Delete && brokenOff;
      EXPECT_TRUE(matchedReport || brokenOffDelete || successor)
          << r.NameText() << " vanished without a report";
    } else if (!brokenOff && matchedReport) {
      EXPECT_FALSE(present) << r.NameText() << " was reported replaced or removed";
    }
  }
}

TEST_F(FailurePointSweep, EveryFailurePointOfEveryCommandLosesNothing) {
  constexpr std::int64_t kMostPoints = 10000;  // far beyond any scenario; ends a runaway
  std::int64_t exercised = 0;
  // Windows refuses to read the pair while the archive holds it with no sharing.
  const bool perLine = test::RunsHere(test::TOn::Posix);
  for (const TScenario& s : kScenarios) {
    for (const TKindCase& kind : kKinds) {
      std::int64_t k = 1;
      for (;; ++k) {
        SCOPED_TRACE(std::string(s.Title) + ", " + kind.Title + " at operation " +
                     std::to_string(k));
        ASSERT_LT(k, kMostPoints);
        Lay(s);
        TSnapshotOutput out(perLine ? std::function<TPairBytes()>(
                                          [this] { return test::ReadPair(ImgPath(), DirPath()); })
                                    : nullptr);
        test::TFaultSystem system(os::PlatformSystem());
        system.CaptureStandardStreams();
        system.Arm(kind.Operation, kind.Failure, k);
        const int status = tool::RunProgram(system, Arguments(s), out, "Kestovar");
        const std::string& report = system.Stderr();
        const bool fired = system.Fired();
        if (!fired) {
          // A run the fault never reached is a plain run: it must have done everything but
          // the names the archive does not have.
          EXPECT_EQ(status, PlainRunStatus(s));
          EXPECT_EQ(report, "");
          const TPairBytes after = test::ReadPair(ImgPath(), DirPath());
          CheckLines(s, out.lines, &after);
          break;
        }
        ++exercised;
        CheckRun(s, kind.Operation, status, report, out.lines);
        if (HasFailure())
          return;
      }
      std::cout << "  " << s.Title << ", " << kind.Title << ": " << (k - 1) << " failure points\n";
    }
  }
  std::cout << "Failure points exercised: " << exercised << "\n";
  EXPECT_GT(exercised, 0);
}

// Standard output failing at its k-th write ends the run with the failure report, and the
// pair keeps everything the lines that did go out reported, and loses nothing.
TEST_F(FailurePointSweep, EveryFailedWriteOfStandardOutputEndsTheRunAndLosesNothing) {
  std::int64_t exercised = 0;
  for (const TScenario& s : kScenarios) {
    for (std::int64_t k = 1;; ++k) {
      SCOPED_TRACE(std::string(s.Title) + ", standard output fails at write " + std::to_string(k));
      Lay(s);
      test::TFaultSystem system(os::PlatformSystem());
      system.CaptureStandardStreams();
      system.Arm(test::TOperation::Stdout, test::TFailure::Refused, k);
      os::TConsoleOutput out(system);
      const int status = tool::RunProgram(system, Arguments(s), out, "Kestovar");
      if (!system.Fired()) {
        EXPECT_EQ(status, PlainRunStatus(s));
        EXPECT_EQ(system.Stderr(), "");
        break;
      }
      ++exercised;
      EXPECT_EQ(status, 1);
      const std::string lineEnd = os::LineEnd();
      EXPECT_EQ(system.Stderr(), "Exception EInOutError in module Kestovar at 00000000." + lineEnd +
                                     "Disk full." + lineEnd + lineEnd);
      std::vector<TSnapshotOutput::TLine> lines;
      for (const std::string& line : test::Lines(system.Stdout()))
        lines.push_back({line, std::nullopt});
      CheckPair(s, status, lines);
      if (HasFailure())
        return;
    }
  }
  std::cout << "Standard output failure points exercised: " << exercised << "\n";
  EXPECT_GT(exercised, 0);
}

}  // namespace
