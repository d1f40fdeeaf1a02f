// --keep against a name that appears between the tool's look at the target and the rename
// that puts the new file there: the rename itself must refuse, so whatever appeared stays.
#include <filesystem>
#include <functional>

#include "ForwardingSystem.h"
#include "MemoryOutput.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using test::TOn;

// The real system, with something put at the target just before --keep's rename.
class TAppearsBeforeRename : public test::TForwardingSystem {
 public:
  TAppearsBeforeRename(std::function<void(const fs::path&)> appear)
      : TForwardingSystem(os::PlatformSystem()), appear_(std::move(appear)) {}
  os::TStatus RenameNew(const std::string& from, const std::string& to) override {
    ++renames_;
    if (appear_)
      appear_(fs::path(to));
    return Base().RenameNew(from, to);
  }
  void WriteStderr(const std::string& text) override { stderr_ += text; }

  int renames_ = 0;
  std::string stderr_;

 private:
  std::function<void(const fs::path&)> appear_;
};

TEST(KeepRaceTest, WhatAppearsBeforeTheRenameIsKept) {
  struct TCase {
    std::string label;
    TOn on;
    std::function<void(const fs::path&)> appear;
  };
  for (const TCase& c : test::RowsHere<TCase>({
           {"Nothing", TOn::Both, nullptr},
           {"AFile", TOn::Both, [](const fs::path& p) { test::WriteFile(p.string(), "mine"); }},
           {"AFolder", TOn::Both, [](const fs::path& p) { fs::create_directory(p); }},
           {"ALinkThatLeadsNowhere", TOn::Posix,
            [](const fs::path& p) { fs::create_symlink("nowhere.bin", p); }},
       })) {
    SCOPED_TRACE(c.label);
    test::TTempDir dir;
    const std::string data = test::Pattern(2048, 41);
    test::WriteFile(dir / "pack.img", data);
    test::WriteFile(dir / "pack.dir", test::Record(0, 1, "a.bin"));
    fs::create_directory(dir.Path() / "out");
    TAppearsBeforeRename system(c.appear);
    TMemoryOutput out;
    const std::string folder = dir / "out";
    const int status = tool::RunProgram(system, {"--keep", dir / "pack.img", "/x", folder, "a.bin"},
                                        out, "Kestovar");
    EXPECT_EQ(system.renames_, 1);
    const fs::path target = dir.Path() / "out" / "a.bin";
    if (!c.appear) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(test::SameBytes(test::ReadFile(target.string()), data));
      continue;
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(test::Lines(out.Text), test::OpenedRun({"SUCCESS: Extract Mode Selected",
                                                      "ERROR: Cannot Extract File: a.bin"}));
    EXPECT_TRUE(
        test::LinesStartWith(system.stderr_, {"Kestovar: " + target.string() + ": File exists"}));
    // What appeared is as it was made, and the entry's file went again.
    if (fs::is_symlink(target))
      EXPECT_EQ(fs::read_symlink(target), fs::path("nowhere.bin"));
    else if (fs::is_directory(target))
      EXPECT_TRUE(fs::is_empty(target));
    else
      EXPECT_EQ(test::ReadFile(target.string()), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "out"), fs::directory_iterator()),
              1);
  }
}

}  // namespace
