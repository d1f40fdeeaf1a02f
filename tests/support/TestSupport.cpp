/*
 * Gives the tests their files, their expected output and their ways to run the tool. The expected
 * text is built from small blocks of lines (banner, status, usage) that Concat joins into whole
 * runs, to be compared with what Lines makes of the real output; those blocks must match the
 * tool's text to the last blank. The run helpers all start the program that KestovarBinary names,
 * so one environment variable redirects them together. THeldPair works with a second process
 * through a marker file, whose appearance and removal are the signals between them.
 */
#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test {

// Draws random names until one is new: create_directory returns false for a folder that exists,
// which leads to another try, and throws on other errors such as a missing parent. After 100 taken
// names it gives up with an exception.
TTempDir::TTempDir(const std::filesystem::path& parent) {
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = parent / ("kestovar-test-" + std::to_string(random() % 1000000000000ULL));
    if (std::filesystem::create_directory(candidate)) {
      // The canonical path has no links or dot parts, so it can be compared with paths that the
      // system reports.
      path_ = std::filesystem::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw for what it cannot remove; an exception leaving
  // a destructor would end the whole test program.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps Windows from turning line ends into others, which would change the bytes of
  // an archive.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // For an empty file this sets the fail state of `bytes`, which is not looked at, so the result
  // is an empty string and no error.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a file that could not be opened, since writing to such a stream leaves it failed.
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

std::string Pattern(std::size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  // Unsigned arithmetic wraps around, which is wanted here. The added 1 gives seed 0 a start other
  // than zero.
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    // Takes bits 23 to 30, because the low bits of such a generator repeat after a few steps. Seed
    // 0 starts with state 1, goes to 1103527590 and gives 131 as its first byte. The same seed
    // gives the same bytes on each run, and a shorter pattern is the start of a longer one.
    c = static_cast<char>(state >> 23);
  }
  return bytes;
}

testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected)
    return testing::AssertionSuccess();
  std::size_t at = 0;
  // Stops at the end of the shorter text, so `abc` against `abcd` reports byte 3, the first one
  // missing.
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
    ++at;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected; first difference at byte " << at;
}

std::string Record(std::uint32_t offset, std::uint32_t size, const std::string& name) {
  std::string record(32, '\0');
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first, whatever the machine's own order: offset 0x0102 is stored as 02 01 00 00.
    record[static_cast<std::size_t>(i)] = static_cast<char>(offset >> (8 * i));
    record[static_cast<std::size_t>(4 + i)] = static_cast<char>(size >> (8 * i));
  }
  // Replaces as many bytes as it puts in, so the record stays 32 long. A shorter name keeps zeros
  // behind it; one of 24 bytes or more fills the field with no zero at its end.
  record.replace(8, std::min<std::size_t>(name.size(), 24), name.substr(0, 24));
  return record;
}

std::vector<std::string> Lines(const std::string& output) {
  const std::string lineEnd = os::LineEnd();
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find(lineEnd, start)) != std::string::npos;
       start = end + lineEnd.size()) {
    lines.push_back(output.substr(start, end - start));
  }
  // With a line end of `\n`, `a\nb` gives `a` and then `<no line end after> b`, which no expected
  // line equals, so a lost line end fails the test. Empty output gives no lines at all.
  if (start != output.size())
    lines.push_back("<no line end after> " + output.substr(start));
  return lines;
}

testing::AssertionResult LinesStartWith(const std::string& output,
                                        const std::vector<std::string>& starts) {
  const std::vector<std::string> lines =
      output.empty() ? std::vector<std::string>() : Lines(output);
  // Equal counts come first, as the loop then indexes both lists with one `i`.
  bool same = lines.size() == starts.size();
  // A line shorter than its start does not match, while an empty start matches any line.
  for (std::size_t i = 0; same && i < lines.size(); ++i)
    same = lines[i].compare(0, starts[i].size(), starts[i]) == 0;
  if (same)
    return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "standard error held:\n" << output << "expected lines starting with:";
  for (const std::string& start : starts)
    failure << "\n  " << start;
  return failure;
}

int ExpectedStatus(const std::vector<std::string>& lines) {
  const std::vector<std::string> usageOnly = Concat({BannerLines(), UsageLines()});
  for (const std::string& line : lines) {
    // Only an ERROR at the very start of a line counts, not one inside a name or a message. One
    // such line settles the status, wherever it stands.
    if (line.compare(0, 7, "ERROR: ") == 0)
      return 2;
  }
  // The usage block after anything but the banner, or after the banner of a run that had
  // arguments, both mean the arguments were incomplete or wrong. A run with no argument at
  // all prints the same lines as one with too few, so those tests give the status.
  const bool usage = std::find(lines.begin(), lines.end(), "Usage Instructions") != lines.end();
  return usage && lines != usageOnly ? 2 : 0;
}

// The empty lines at both ends are part of the output and count in comparisons of whole runs.
std::vector<std::string> BannerLines() {
  return {"", "VYX Command Line IMG Editing Tool 1.0", "=====================================",
          "Kestovar: adds, extracts and deletes entries of IMG/DIR archive pairs", ""};
}

std::vector<std::string> StatusLines() {
  return {"Program Status", "--------------", ""};
}

// The first line is the one ExpectedStatus searches for; a change to it here must be made there
// too.
std::vector<std::string> UsageLines() {
  return {"Usage Instructions",
          "------------------",
          "",
          "  Add File:",
          "    Usage: Kestovar <IMG-FILE> /a <FILENAME> [ <FILENAME> ... ]",
          "",
          "  Extract File:",
          "    Usage: Kestovar <IMG-FILE> /x <EXTRACT-DIR> <FILENAME>  [ <FILENAME> ... ]",
          "",
          "  Delete File:",
          "    Usage: Kestovar <IMG-FILE> /d <FILENAME>  [ <FILENAME> ... ]",
          "",
          "  List Files:",
          "    Usage: Kestovar <IMG-FILE> /l [ <NAME> ... ]",
          "",
          "  Create Archive:",
          "    Usage: Kestovar <IMG-FILE> /n [ <FILENAME> ... ]",
          "",
          "  Rebuild Archive:",
          "    Usage: Kestovar <IMG-FILE> /r",
          "",
          "  Rename Entry:",
          "    Usage: Kestovar <IMG-FILE> /m <OLD-NAME> <NEW-NAME> [ <OLD-NAME> <NEW-NAME> ... ]",
          "",
          "  Test Archive:",
          "    Usage: Kestovar <IMG-FILE> /t",
          "",
          "  Compare With Folder:",
          "    Usage: Kestovar <IMG-FILE> /c <FOLDER> [ <NAME> ... ]",
          "",
          "  Undo Last Change:",
          "    Usage: Kestovar <IMG-FILE> /u",
          "",
          "  Options, before <IMG-FILE> (-- ends them):",
          "  --keep           extract: never replace a file that is already there",
          "  --names          list: only the names, one a line, to be read back as an @list",
          "  --null           @lists and --names output: names end with a NUL byte, not a line end",
          "  --literal        no wildcards; names to find keep their folder part",
          "  --wait[=SECONDS] wait for a pair another run holds, as long as it takes or SECONDS",
          "  --dry-run        print what the run would do and its status; change nothing",
          "  --all-or-nothing commit a writing run only if it printed no ERROR line",
          "  --as=NAME        add, create: store standard input (the file -) as NAME",
          "  --help           this text; --version: the banner alone"};
}

std::string Shown(std::string text) {
  for (char& c : text) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and would
    // wrongly become `?`. The text `tab\tin` becomes `tab?in`, and its length stays the same.
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      c = '?';
  }
  return text;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string ListLine(std::uint32_t offset, std::uint32_t size, const std::string& name) {
  // Ten digits hold the largest 32-bit value, 4294967295, so the text is always 10 + 1 + 10 + 2 =
  // 23 characters and its closing zero, which fits. The name is added afterwards and may have any
  // length.
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "%10u %10u  ", static_cast<unsigned>(offset),
                static_cast<unsigned>(size));
  return numbers + name;
}

std::vector<std::string> OpenedRun(const std::vector<std::string>& middle) {
  return Concat({BannerLines(),
                 StatusLines(),
                 {"SUCCESS: Archive Opened Successfully"},
                 middle,
                 {"SUCCESS: Archive Closed Successfully", ""}});
}

std::vector<std::string> RefusedRun(const std::string& errorLine) {
  // Neither the opened nor the closed line appears, as the archive was never open. The ERROR line
  // makes ExpectedStatus give 2 for this run.
  return Concat({BannerLines(), StatusLines(), {errorLine, ""}, UsageLines()});
}

namespace {

// The built program at `builtPath`, or the copy the environment variable `name` gives: a
// check that runs a test as another user copies the programs to where that user may reach
// them, as a build folder under a private home may not be.
std::string BuiltProgram(const char* name, const char* builtPath) {
  const char* copy = std::getenv(name);
  // A variable set to nothing counts as not set.
  return copy != nullptr && *copy != '\0' ? copy : builtPath;
}

std::string HoldPairBinary() {
  return BuiltProgram("KESTOVAR_TEST_HOLD_PAIR", KESTOVAR_HOLD_PAIR);
}

}  // namespace

std::string KestovarBinary() {
  return BuiltProgram("KESTOVAR_TEST_BINARY", KESTOVAR_BINARY);
}

bool RunsHere(TOn on) {
  switch (on) {
    case TOn::Posix:
      return os::CurrentPlatform() == os::TPlatform::Posix;
    case TOn::Windows:
      return os::CurrentPlatform() == os::TPlatform::Windows;
    case TOn::Both:
      // Leaves the switch for the `true` below, since such a row holds on either platform.
      break;
  }
  return true;
}

// Starts the holder on a thread, because RunChild returns only when the child has ended, and then
// waits for the marker file as the sign that the pair is held.
THeldPair::THeldPair(const std::string& imgPath, THoldAs as) : marker_(imgPath + ".held") {
  const std::string folder = std::filesystem::path(imgPath).parent_path().string();
  std::vector<std::string> arguments = {imgPath, marker_};
  if (as == THoldAs::Reader)
    arguments.push_back("read");
  // The lambda takes copies, since the thread outlives the constructor's local variables.
  holder_ = std::thread([folder, arguments] { os::RunChild(HoldPairBinary(), arguments, folder); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Looks every 10 milliseconds for up to 30 seconds. The thread's own end is not noticed, so a
  // holder that fails early costs the full wait.
  while (!std::filesystem::exists(marker_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The loop ends by marker or by deadline; this tells which. Tests should ask Holding() before
  // they rely on the pair being held.
  holding_ = std::filesystem::exists(marker_);
}

THeldPair::~THeldPair() {
  std::error_code ignored;
  // Must come before the join: the missing marker tells the holder to let go, and joining first
  // would wait for a process that has had no signal. The join itself is needed because destroying
  // a thread that is still joinable ends the program.
  std::filesystem::remove(marker_, ignored);
  holder_.join();
}

std::string NativeSeparators(std::string path) {
  if (RunsHere(TOn::Windows))
    std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

os::TChildResult RunKestovar(const std::filesystem::path& workDir,
                             const std::vector<std::string>& arguments, os::TChildStdout stdoutKind,
                             os::TArgumentText text) {
  return os::RunChild(KestovarBinary(), arguments, workDir.string(), stdoutKind, text);
}

os::TChildResult RunKestovarFed(const std::filesystem::path& workDir,
                                const std::vector<std::string>& arguments,
                                const std::string& input) {
  return os::RunChildFed(KestovarBinary(), arguments, workDir.string(), input);
}

os::TChildResult RunKestovarWithoutPrivileges(const std::filesystem::path& workDir,
                                              const std::vector<std::string>& arguments) {
  // Where no other user is involved, the program can run from where it was built.
  if (!os::ChildDropsPrivileges())
    return os::RunChildWithoutPrivileges(KestovarBinary(), arguments, workDir.string());
  // The build folder may lie where the unprivileged user cannot reach it; a copy in a
  // folder everyone may enter, made once, is the same program.
  static const TTempDir copyFolder;
  // Made on the first call and kept for later ones. The folder is declared before the copy because
  // the copy is placed in it, and it is removed with its content when the test program ends.
  static const std::filesystem::path copy = [] {
    namespace fs = std::filesystem;
    const fs::path to = copyFolder.Path() / fs::path(KestovarBinary()).filename();
    fs::copy_file(KestovarBinary(), to);
    // The folder needs these rights as well as the file: without the right to enter it, the other
    // user could not reach the copy.
    fs::permissions(copyFolder.Path(), fs::perms(0755));
    fs::permissions(to, fs::perms(0755));
    return to;
  }();
  return os::RunChildWithoutPrivileges(copy.string(), arguments, workDir.string());
}

// Rows that differ by platform carry a TOn and are meant to pass through RowsHere. A name such as
// `CON` stands twice, fit as a file on Posix and refused on Windows; `nul.txt` has only a Windows
// row, so nothing is checked for it elsewhere. `..x` and `..x..` show that leading dots are
// harmless while a dot at the end is refused on Windows.
std::vector<TSafeNameRow> SafeNameRows() {
  return {
      {"", false},
      {".", false},
      {"..", false},
      {"../up.txt", false},
      {"../../top.txt", false},
      {"a/b", false},
      {"sub/x.bin", false},  // out/sub may be a link to a folder elsewhere
      {"a/../b", false},
      {"/etc/passwd", false},
      {"a\\b", false},
      {"\\\\srv\\share", false},
      {"c:x", false},
      {"c:", false},
      {"x.bin::$DATA", false},
      {"tab\tin", false},
      {"del\x7f", false},
      {"CON", true, TOn::Posix},
      {"CON", false, TOn::Windows},
      {"nul.txt", false, TOn::Windows},
      {"Com1.log", false, TOn::Windows},
      {"LPT9", false, TOn::Windows},
      {"aux.tar.gz", false, TOn::Windows},
      {"CONIN$", true, TOn::Posix},
      {"conin$.log", false, TOn::Windows},
      {"trail.", true, TOn::Posix},
      {"trail.", false, TOn::Windows},
      {"..x..", true, TOn::Posix},
      {"..x..", false, TOn::Windows},
      {"..x", true},
      {"ok.bin", true},
  };
}

}  // namespace test
