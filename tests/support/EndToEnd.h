// Fixture for tests that run the built tool on an archive pair in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include "TestSupport.h"

class EndToEndTest : public testing::Test {
 protected:
  // Writes pack.img and pack.dir with the given bytes.
  void MakePair(const std::string& img, const std::string& dir) {
    test::WriteFile(dir_ / "pack.img", img);
    test::WriteFile(dir_ / "pack.dir", dir);
  }
  std::string Img() const { return test::ReadFile(dir_ / "pack.img"); }
  std::string Dir() const { return test::ReadFile(dir_ / "pack.dir"); }

  os::TChildResult Run(const std::vector<std::string>& arguments,
                       os::TChildStdout stdoutKind = os::TChildStdout::Capture) {
    return test::RunKestovar(dir_.Path(), arguments, stdoutKind);
  }
  // With `input` on standard input.
  os::TChildResult RunFed(const std::vector<std::string>& arguments, const std::string& input) {
    return test::RunKestovarFed(dir_.Path(), arguments, input);
  }
  // With arguments typed as UTF-8 text, as a user types characters the code page may lack.
  os::TChildResult RunTyped(const std::vector<std::string>& arguments) {
    return test::RunKestovar(dir_.Path(), arguments, os::TChildStdout::Capture,
                             os::TArgumentText::Utf8);
  }

  // A run that reached its end: exactly these lines on standard output; on standard error
  // one line for each of `why`, which gives the line's start ("Kestovar: ", the path or
  // name, ": "), the system's words for the reason following it; status 2 when the run
  // reported an ERROR or showed the usage, 0 when everything was done.
  static void ExpectRun(const os::TChildResult& result, const std::vector<std::string>& lines,
                        const std::vector<std::string>& why = {}) {
    EXPECT_EQ(test::Lines(result.Stdout), lines);
    EXPECT_TRUE(test::LinesStartWith(result.Stderr, why));
    EXPECT_EQ(result.ExitCode, test::ExpectedStatus(lines));
  }

  test::TTempDir dir_;
};
