// Shared helpers of the test suite: temporary folders, file bytes, DIR records and the
// exact lines the tool prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "LineEnd.h"

namespace test {

// A fresh folder, removed with everything in it at the end of the test.
class TTempDir {
 public:
  TTempDir() : TTempDir(std::filesystem::temp_directory_path()) {}
  // In `parent` instead of the system's temporary folder.
  explicit TTempDir(const std::filesystem::path& parent);
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the folder, as a string.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// `count` bytes of a pattern that differs with `seed`, so files are told apart.
std::string Pattern(std::size_t count, unsigned seed);

// Compares file contents and, when they differ, says where rather than dumping both.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// One 32-byte DIR record; `name` is cut or zero-padded to 24 bytes.
std::string Record(std::uint32_t offset, std::uint32_t size, const std::string& name);

// What a run printed, split back into lines at the platform's line end (os::LineEnd); a run
// whose output does not end in one gets a final element that says so.
std::vector<std::string> Lines(const std::string& output);

// Whether `output` holds exactly one line for each of `starts`, in order, each beginning
// with its start.
testing::AssertionResult LinesStartWith(const std::string& output,
                                        const std::vector<std::string>& starts);

// The exit status of a run that reached its end and printed `lines`: 2 when any of them is
// an ERROR line or the usage block follows a command line that asked for something, else 0.
int ExpectedStatus(const std::vector<std::string>& lines);

// `text` as a line shows it: each control byte (0 to 31, 127) as `?`.
std::string Shown(std::string text);

// The parts one after the other.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts);

// The lines every run starts with, and the status header after them.
std::vector<std::string> BannerLines();
std::vector<std::string> StatusLines();
std::vector<std::string> UsageLines();
// The lines of a run that opened the archive: banner, status, opened, `middle`, closed.
std::vector<std::string> OpenedRun(const std::vector<std::string>& middle);
// A line of a list: first sector and length in sectors, ten characters each, then the name.
std::string ListLine(std::uint32_t offset, std::uint32_t size, const std::string& name);
// The lines of a run that could not find or open the archive: banner, status, `errorLine`
// (such as "ERROR: Cannot Open Archive: pack.img"), an empty line, usage.
std::vector<std::string> RefusedRun(const std::string& errorLine);

// Which platforms a row of a table of cases holds for.
enum class TOn { Both, Posix, Windows };
bool RunsHere(TOn on);
// The rows of `rows` (each with a field `on`) that hold for the platform the tests run on.
template <class TRow>
std::vector<TRow> RowsHere(std::vector<TRow> rows) {
  std::vector<TRow> here;
  for (auto& row : rows) {
    if (RunsHere(row.on))
      here.push_back(std::move(row));
  }
  return here;
}

// Name texts an archive may hold, and whether each may become a file in the target folder
// on the platforms the row is for: the name rule and extraction by pattern are both
// checked against them.
struct TSafeNameRow {
  std::string name;
  bool safe;
  TOn on = TOn::Both;
};
std::vector<TSafeNameRow> SafeNameRows();

// `path` with each `/` turned into the platform's own separator (`\` on Windows), for
// cases whose point is a separator, not which character it is.
std::string NativeSeparators(std::string path);

// The path of the built tool, or of the copy that KESTOVAR_TEST_BINARY names (and
// KESTOVAR_TEST_HOLD_PAIR for the helper that holds a pair).
std::string KestovarBinary();

// The built tool, run in `workDir`.
os::TChildResult RunKestovar(const std::filesystem::path& workDir,
                             const std::vector<std::string>& arguments,
                             os::TChildStdout stdoutKind = os::TChildStdout::Capture,
                             os::TArgumentText text = os::TArgumentText::CodePage);

// The built tool, run in `workDir` with `input` on its standard input (os::RunChildFed).
os::TChildResult RunKestovarFed(const std::filesystem::path& workDir,
                                const std::vector<std::string>& arguments,
                                const std::string& input);

// The built tool run in `workDir` as a user whom access rights stop, from a copy everyone
// may run where that user is another one (os::RunChildWithoutPrivileges).
os::TChildResult RunKestovarWithoutPrivileges(const std::filesystem::path& workDir,
                                              const std::vector<std::string>& arguments);

// How a held pair is held: as a run that writes holds it, or as one that only reads.
enum class THoldAs { Writer, Reader };

// Holds the pair of `imgPath` open from another process for as long as it lives.
class THeldPair {
 public:
  explicit THeldPair(const std::string& imgPath, THoldAs as = THoldAs::Writer);
  ~THeldPair();  // lets go and waits for the holder to end
  THeldPair(const THeldPair&) = delete;
  THeldPair& operator=(const THeldPair&) = delete;
  // Whether the holder had the pair when the constructor returned.
  bool Holding() const { return holding_; }

 private:
  std::string marker_;
  std::thread holder_;
  bool holding_ = false;
};

}  // namespace test
