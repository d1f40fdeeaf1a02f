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

  // A run that reached its end: exactly these lines, nothing on standard error, status 0.
  static void ExpectRun(const os::TChildResult& result, const std::vector<std::string>& lines) {
    EXPECT_EQ(test::Lines(result.Stdout), lines);
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.ExitCode, 0);
  }

  test::TTempDir dir_;
};
