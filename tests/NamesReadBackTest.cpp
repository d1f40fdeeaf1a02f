// --names prints what a script reads back: only the names, one a line (or, with --null,
// each name's bytes ended by a NUL), and fed back as an @list they find the same entries.
// The archive holds the names that break the easy ways: blanks, `*` and `?` beside names a
// pattern would also match, a control byte, a folder separator beside the name of its
// file-name part, and a byte the code page may have no character for.
#include <algorithm>
#include <filesystem>

#include "EndToEnd.h"

namespace {

using test::Record;

class NamesReadBackTest : public EndToEndTest {
 protected:
  void SetUp() override {
    std::string dir;
    for (std::size_t i = 0; i < kNames.size(); ++i)
      dir += Record(static_cast<std::uint32_t>(i), 1, kNames[i]);
    MakePair(test::Pattern(kNames.size() * 2048, 3), dir);
  }

  // The names as --names --null prints them, one NUL after each.
  static std::string NullList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
      list += name + '\0';
    return list;
  }

  // Whether a line shows the last name as it is. In a double-byte code page 0x98 begins a
  // character that `.` cannot end, and a line shows the code page's stand-in for it, which
  // names nothing: only --null gives that name back.
  static bool OddNameShown() { return !os::DoubleByteCodePage(); }

  // Every entry's name once, in table order; `star*.bin`'s and `ctl\x01.bin`'s neighbours
  // are what a pattern or a `?` shown for the control byte would match too, and
  // `sub/sep.bin`'s what a typed name's file-name part would find.
  const std::vector<std::string> kNames = {
      "plain.bin",   "with blank.bin", "star*.bin",   "starX.bin", "q?mark.bin", "qXmark.bin",
      "ctl\x01.bin", "ctlX.bin",       "sub/sep.bin", "sep.bin",   "hi\x98.bin"};
};

TEST_F(NamesReadBackTest, OnlyNamesGoToStandardOutputAndErrorsToStandardError) {
  const os::TChildResult all = Run({"--names", "pack.img", "/l"});
  EXPECT_EQ(all.ExitCode, 0);
  EXPECT_EQ(all.Stderr, "");
  std::vector<std::string> shown;
  for (const std::string& name : kNames)
    shown.push_back(test::Shown(name));
  std::vector<std::string> lines = test::Lines(all.Stdout);
  if (!OddNameShown() && !lines.empty()) {
    lines.pop_back();
    shown.pop_back();
  }
  EXPECT_EQ(lines, shown);

  const os::TChildResult some = Run({"--names", "pack.img", "/l", "plain.bin", "gone.bin"});
  EXPECT_EQ(some.ExitCode, 2);
  EXPECT_EQ(test::Lines(some.Stdout), std::vector<std::string>{"plain.bin"});
  EXPECT_EQ(test::Lines(some.Stderr),
            std::vector<std::string>{"ERROR: Not Found In Archive: gone.bin"});

  const os::TChildResult exact = Run({"--names", "--null", "pack.img", "/l"});
  EXPECT_EQ(exact.ExitCode, 0);
  EXPECT_TRUE(test::SameBytes(exact.Stdout, NullList(kNames)));
}

TEST_F(NamesReadBackTest, OutputFedBackAsAListFindsTheSameEntries) {
  struct TCase {
    const char* label;
    std::vector<std::string> write;  // the options of the run that writes the list
    std::vector<std::string> read;   // the options of the run that reads it back
    // The names the read finds (none here holds a control byte, so a line shows each as it
    // is), and the lines it cannot place: a control byte shown as `?` is no character of
    // any name under --literal.
    std::vector<std::string> found;
    std::vector<std::string> errors;
    bool lines;  // the list is read by lines, and the odd name may not be shown exactly
  };
  std::vector<std::string> withoutControl = kNames;
  withoutControl.erase(std::find(withoutControl.begin(), withoutControl.end(), "ctl\x01.bin"));
  if (!OddNameShown())
    withoutControl.pop_back();
  const std::vector<TCase> cases = {
      {"lines, literally",
       {},
       {"--literal"},
       withoutControl,
       {"ERROR: Not Found In Archive: ctl?.bin"},
       true},
      {"NUL-separated, literally", {"--null"}, {"--null", "--literal"}, kNames, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> write = c.write;
    write.insert(write.begin(), "--names");
    write.insert(write.end(), {"pack.img", "/l"});
    const os::TChildResult written = Run(write);
    ASSERT_EQ(written.ExitCode, 0);
    test::WriteFile(dir_ / "names.lst", written.Stdout);
    std::vector<std::string> errors = c.errors;
    if (c.lines && !OddNameShown())
      errors.push_back("ERROR: Not Found In Archive: " + test::Lines(written.Stdout).back());

    std::vector<std::string> read = c.read;
    read.insert(read.begin(), "--names");
    read.insert(read.end(), {"pack.img", "/l", "@names.lst"});
    const os::TChildResult back = Run(read);
    if (c.lines)
      EXPECT_EQ(test::Lines(back.Stdout), c.found);
    else
      EXPECT_TRUE(test::SameBytes(back.Stdout, NullList(c.found)));
    EXPECT_EQ(test::Lines(back.Stderr), errors);
    EXPECT_EQ(back.ExitCode, errors.empty() ? 0 : 2);
  }

  // What a mod manager does with such a list: removes exactly its entries, and none that
  // a pattern would have taken with them.
  test::WriteFile(dir_ / "mod.lst", NullList({"star*.bin", "q?mark.bin", "ctl\x01.bin"}));
  const os::TChildResult removed = Run({"--null", "--literal", "pack.img", "/d", "@mod.lst"});
  EXPECT_EQ(removed.ExitCode, 0) << removed.Stdout;
  // Extracted under --literal, that name asks for its own entry, not for `sep.bin`; it
  // leaves no plain file name in the target folder, so nothing is written, as a pattern
  // that matches it writes nothing either.
  const os::TChildResult extracted =
      Run({"--literal", "pack.img", "/x", dir_ / "out", "sub/sep.bin"});
  EXPECT_EQ(extracted.ExitCode, 2);
  EXPECT_NE(extracted.Stdout.find("ERROR: Cannot Extract File: sub/sep.bin"), std::string::npos)
      << extracted.Stdout;
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "out"));

  // A line of the list names its entry whole under --literal, folder part and all.
  test::WriteFile(dir_ / "sep.lst", "sub/sep.bin\n");
  const os::TChildResult separated = Run({"--literal", "pack.img", "/d", "@sep.lst"});
  EXPECT_EQ(separated.ExitCode, 0) << separated.Stdout;
  const os::TChildResult left = Run({"--names", "--null", "pack.img", "/l"});
  EXPECT_TRUE(
      test::SameBytes(left.Stdout, NullList({"plain.bin", "with blank.bin", "starX.bin",
                                             "qXmark.bin", "ctlX.bin", "sep.bin", "hi\x98.bin"})));

  // And an entry that no typed name can reach gets a name that one can.
  test::WriteFile(dir_ / "rename.lst", NullList({"hi\x98.bin", "hi.bin"}));
  const os::TChildResult renamed = Run({"--null", "pack.img", "/m", "@rename.lst"});
  EXPECT_EQ(renamed.ExitCode, 0) << renamed.Stdout;
  EXPECT_TRUE(test::SameBytes(Run({"--names", "--null", "pack.img", "/l"}).Stdout,
                              NullList({"plain.bin", "with blank.bin", "starX.bin", "qXmark.bin",
                                        "ctlX.bin", "sep.bin", "hi.bin"})));
}

}  // namespace
