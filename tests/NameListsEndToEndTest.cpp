// An argument `@path` among the file or name arguments stands for the lines of that file:
// in place, in every mode that takes files or names, never for extract's folder, and a
// list that cannot be read is reported with its reason while the run goes on.
#include <filesystem>

#include "EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using test::OpenedRun;
using test::Record;

class NameListsEndToEndTest : public EndToEndTest {
 protected:
  // tex.bin, model.bin, sound.wav and @at.bin, one sector each.
  void MakeFourEntries() {
    MakePair(test::Pattern(4 * 2048, 7), Record(0, 1, "tex.bin") + Record(1, 1, "model.bin") +
                                             Record(2, 1, "sound.wav") + Record(3, 1, "@at.bin"));
  }
  // Entry k of MakeFourEntries' IMG file.
  static std::string Sector(std::size_t k) {
    return test::Pattern(4 * 2048, 7).substr(k * 2048, 2048);
  }
  static std::string Padded(const std::string& data) {
    return data + std::string(2048 - data.size(), '\0');
  }
};

TEST_F(NameListsEndToEndTest, ListsStandInPlaceAmongTheFilesToAdd) {
  for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"})
    test::WriteFile(dir_ / name, std::string("data of ") + name);
  test::WriteFile(dir_ / "first.lst", "b.bin\r\nc.bin\r\n");
  test::WriteFile(dir_ / "second.lst", "e.bin");
  MakePair("", "");
  ExpectRun(Run({"pack.img", "/a", "a.bin", "@first.lst", "d.bin", "@second.lst"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: a.bin",
                       "SUCCESS: Added To Archive: b.bin", "SUCCESS: Added To Archive: c.bin",
                       "SUCCESS: Added To Archive: d.bin", "SUCCESS: Added To Archive: e.bin"}));
  EXPECT_EQ(Dir(), Record(0, 1, "a.bin") + Record(1, 1, "b.bin") + Record(2, 1, "c.bin") +
                       Record(3, 1, "d.bin") + Record(4, 1, "e.bin"));
  EXPECT_TRUE(test::SameBytes(Img(), Padded("data of a.bin") + Padded("data of b.bin") +
                                         Padded("data of c.bin") + Padded("data of d.bin") +
                                         Padded("data of e.bin")));

  // Create adds its files as add does, lists included.
  ExpectRun(Run({"new.img", "/n", "@first.lst"}),
            test::Concat({test::BannerLines(),
                          test::StatusLines(),
                          {"SUCCESS: Archive Created Successfully", "SUCCESS: Create Mode Selected",
                           "SUCCESS: Added To Archive: b.bin", "SUCCESS: Added To Archive: c.bin",
                           "SUCCESS: Archive Closed Successfully", ""}}));
  EXPECT_EQ(test::ReadFile(dir_ / "new.dir"), Record(0, 1, "b.bin") + Record(1, 1, "c.bin"));
}

// The same four lines, in the encodings lists come in, name a typed name, a name that
// begins with `@` (a line is never a list), a pattern and a name the archive lacks.
TEST_F(NameListsEndToEndTest, DeleteListAndExtractTakeTheirNamesFromAList) {
  fs::create_directory(dir_.Path() / "out");
  // If the `@at.bin` line were a list, this file would give its name.
  test::WriteFile(dir_ / "at.bin", "tex.bin\n");
  struct TCase {
    const char* label;
    std::string list;
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // after the mode line
    std::string dirAfter;
  };
  const std::string all = Record(0, 1, "tex.bin") + Record(1, 1, "model.bin") +
                          Record(2, 1, "sound.wav") + Record(3, 1, "@at.bin");
  // "model.bin\r\n@at.bin\r\n*.wav\r\nmissing.bin\r\n" in UTF-16 LE, as PowerShell writes it.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("model.bin\r\n@at.bin\r\n*.wav\r\nmissing.bin\r\n"))
    utf16 += std::string{c, '\0'};
  const std::vector<TCase> cases = {
      {"ListUtf8WithBom",
       "\xEF\xBB\xBFmodel.bin\n@at.bin\n*.wav\nmissing.bin\n",
       {"/l"},
       {"SUCCESS: List Mode Selected", "         1          1  model.bin",
        "         2          1  sound.wav", "         3          1  @at.bin",
        "ERROR: Not Found In Archive: missing.bin",
        "SUCCESS: Listed 3 Entries, 4 Sectors Referenced, 0 Sectors Unreferenced"},
       all},
      {"DeleteUtf16",
       utf16,
       {"/d"},
       {"SUCCESS: Delete Mode Selected", "SUCCESS: Removed From Archive: model.bin",
        "SUCCESS: Removed From Archive: @at.bin", "SUCCESS: Removed From Archive: sound.wav",
        "ERROR: Not Found In Archive: missing.bin"},
       Record(0, 1, "tex.bin")},
      {"ExtractCrLf",
       "model.bin\r\n@at.bin\r\n*.wav\r\nmissing.bin",
       {"/x", "out"},
       {"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: model.bin",
        "SUCCESS: Extracted From Archive: @at.bin", "SUCCESS: Extracted From Archive: sound.wav",
        "ERROR: Not Found In Archive: missing.bin"},
       all},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    MakeFourEntries();
    test::WriteFile(dir_ / "names.lst", c.list);
    std::vector<std::string> arguments = test::Concat({{"pack.img"}, c.arguments, {"@names.lst"}});
    ExpectRun(Run(arguments), OpenedRun(c.lines));
    EXPECT_EQ(Dir(), c.dirAfter);
  }
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "out/model.bin"), Sector(1)));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "out/sound.wav"), Sector(2)));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "out/@at.bin"), Sector(3)));
  EXPECT_FALSE(fs::exists(dir_.Path() / "out" / "tex.bin"));
}

// A list that holds no line gives a mode no names: nothing is done and nothing is wrong,
// unlike a mode given no name argument at all.
TEST_F(NameListsEndToEndTest, AListWithoutLinesLeavesTheModeWithNoNames) {
  fs::create_directory(dir_.Path() / "out");
  test::WriteFile(dir_ / "empty.lst", "\r\n\n");
  struct TCase {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // after the opened line
  };
  const std::vector<TCase> cases = {
      {{"/a"}, {"SUCCESS: Add Mode Selected"}},
      {{"/d"}, {"SUCCESS: Delete Mode Selected"}},
      {{"/x", "out"}, {"SUCCESS: Extract Mode Selected"}},
      {{"/l"},
       {"SUCCESS: List Mode Selected",
        "SUCCESS: Listed 0 Entries, 4 Sectors Referenced, 0 Sectors Unreferenced"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    MakeFourEntries();
    const std::string dir = Dir();
    ExpectRun(Run(test::Concat({{"pack.img"}, c.arguments, {"@empty.lst"}})), OpenedRun(c.lines));
    EXPECT_EQ(Dir(), dir);
  }
  EXPECT_TRUE(fs::is_empty(dir_.Path() / "out"));
}

// Extract's folder is the third argument, taken as a folder whatever its first character;
// and extract with exactly three arguments still has no name, a list among them or not.
TEST_F(NameListsEndToEndTest, ExtractFolderIsNeverAList) {
  MakeFourEntries();
  fs::create_directory(dir_.Path() / "@out");
  // Read as a list, `@out` would make the folder `elsewhere`, which does not exist.
  test::WriteFile(dir_ / "out", "elsewhere\n");
  test::WriteFile(dir_ / "names.lst", "tex.bin\r\nmodel.bin\r\n");
  ExpectRun(Run({"pack.img", "/x", "@out", "@names.lst"}),
            OpenedRun({"SUCCESS: Extract Mode Selected", "SUCCESS: Extracted From Archive: tex.bin",
                       "SUCCESS: Extracted From Archive: model.bin"}));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "@out/tex.bin"), Sector(0)));
  EXPECT_TRUE(test::SameBytes(test::ReadFile(dir_ / "@out/model.bin"), Sector(1)));

  // A folder and no name, whatever the folder argument looks like.
  ExpectRun(Run({"pack.img", "/x", "@names.lst"}),
            test::Concat({OpenedRun({"SUCCESS: Extract Mode Selected",
                                     "ERROR: Not Enough Parameters Specified"}),
                          test::UsageLines()}));
}

// A list that cannot be read gets its line as soon as the arguments are read, before the
// command's own lines, and the reason on standard error; the other names still count.
TEST_F(NameListsEndToEndTest, AnUnreadableListIsReportedAndTheRunGoesOn) {
  fs::create_directory(dir_.Path() / "folder.lst");
  test::WriteFile(dir_ / "odd.lst", std::string("\xFF\xFEm\0o\0d", 7));
  test::WriteFile(dir_ / "zero.lst", std::string("model.bin\n\0\n", 12));
  struct TCase {
    std::string argument;
    std::string why;  // the start of the standard error line
  };
  const std::vector<TCase> cases = {
      {"@missing.lst", "Kestovar: missing.lst: "},
      {"@folder.lst", "Kestovar: folder.lst: "},
      {"@odd.lst", "Kestovar: odd.lst: Not valid UTF-16"},
      {"@zero.lst", "Kestovar: zero.lst: Holds a zero byte"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.argument);
    MakeFourEntries();
    ExpectRun(Run({"pack.img", "/d", "tex.bin", c.argument, "sound.wav"}),
              OpenedRun({"SUCCESS: Delete Mode Selected", "ERROR: File Not Found: " + c.argument,
                         "SUCCESS: Removed From Archive: tex.bin",
                         "SUCCESS: Removed From Archive: sound.wav"}),
              {c.why});
    EXPECT_EQ(Dir(), Record(1, 1, "model.bin") + Record(3, 1, "@at.bin"));
  }
}

// Only an argument whose first character is `@` is a list: a file whose name begins with
// one is reached through its folder, or read as a list after a second `@`.
TEST_F(NameListsEndToEndTest, AFileNamedWithAnAtIsReachedThroughItsFolder) {
  test::WriteFile(dir_ / "@new.bin", "model.bin\n");
  test::WriteFile(dir_ / "model.bin", "model");
  MakePair("", "");
  ExpectRun(Run({"pack.img", "/a", test::NativeSeparators("./@new.bin")}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: @new.bin"}));
  ExpectRun(Run({"pack.img", "/a", "@@new.bin"}),
            OpenedRun({"SUCCESS: Add Mode Selected", "SUCCESS: Added To Archive: model.bin"}));
  EXPECT_EQ(Dir(), Record(0, 1, "@new.bin") + Record(1, 1, "model.bin"));
  EXPECT_TRUE(test::SameBytes(Img(), Padded("model.bin\n") + Padded("model")));
}

// Far more names than a command line holds, on an archive of a few entries.
TEST_F(NameListsEndToEndTest, AListOfAHundredThousandNamesDeletes) {
  MakeFourEntries();
  std::string list;
  std::vector<std::string> lines = {"SUCCESS: Delete Mode Selected"};
  for (int i = 0; i < 100000; ++i) {
    std::string name = "gone" + std::to_string(i) + ".bin";
    if (i == 50000)
      name = "model.bin";
    if (i == 99999)
      name = "SOUND.WAV";
    list += name + "\r\n";
    lines.push_back((i == 50000 || i == 99999 ? "SUCCESS: Removed From Archive: "
                                              : "ERROR: Not Found In Archive: ") +
                    name);
  }
  test::WriteFile(dir_ / "names.lst", list);
  ExpectRun(Run({"pack.img", "/d", "@names.lst"}), OpenedRun(lines));
  EXPECT_EQ(Dir(), Record(0, 1, "tex.bin") + Record(3, 1, "@at.bin"));
  EXPECT_TRUE(test::SameBytes(Img(), test::Pattern(4 * 2048, 7)));
}

}  // namespace
