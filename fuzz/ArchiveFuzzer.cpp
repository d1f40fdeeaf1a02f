// Arbitrary DIR and IMG bytes, an arbitrary command and arbitrary name arguments, run
// in-process on a pair in a temporary folder. Beyond the sanitizers' own findings, a run
// must reach its end with the status its lines call for (2 after an ERROR line or a usage
// block that the arguments called for, 0 otherwise) and nothing on standard error but
// the reasons of failed steps, an add must store only names that read back as the file's
// own, a rename only names that read back as stored and nothing but names, the IMG file
// must keep every byte it had, a run that only reads (extraction, listing, testing,
// comparing, an invalid mode, too few arguments) must leave the pair as it was,
// and nothing may appear in the folder but in the extraction folder, whatever names the
// archive holds and whatever patterns are asked for. What a run may change is judged from
// the mode argument the program received, never from how the harness drew it: a random
// string can spell a real mode.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "EntryNames.h"
#include "FaultSystem.h"
#include "LineEnd.h"
#include "Modes.h"
#include "Process.h"
#include "ProgramRun.h"
#include "System.h"
#include "TextOutput.h"
#include "VyxArchive.h"

namespace {

namespace fs = std::filesystem;

// Keeps of the lines only what the exit status depends on.
class TStatusOutput : public os::TTextOutput {
 public:
  void WriteLine(const std::string& text) override {
    if (text.compare(0, 7, "ERROR: ") == 0)
      ++Errors;
    if (text == "Usage Instructions")
      Usage = true;
  }
  void Flush() override {}
  int Errors = 0;
  bool Usage = false;
};

// Whether every line of `report` is the reason of a failed step ("Kestovar: ..."), and
// there are no more of them than ERROR lines.
bool OnlyReasons(const std::string& report, int errors) {
  int lines = 0;
  for (std::size_t start = 0; start < report.size(); ++lines) {
    if (report.compare(start, 10, "Kestovar: ") != 0)
      return false;
    const std::size_t end = report.find(os::LineEnd(), start);
    if (end == std::string::npos)
      return false;
    start = end + std::strlen(os::LineEnd());
  }
  return lines <= errors;
}

// Whether a name field reads back exactly as its bytes before the first zero: what every
// name an add stores must do, or two files could end up under one name.
bool ReadsBackAsStored(const std::string& dir, std::size_t at) {
  char field[archive::NameLength];
  std::memcpy(field, dir.data() + at + 8, archive::NameLength);
  const std::string raw(field, strnlen(field, archive::NameLength));
  return archive::EntryNameText(field) == raw;
}

const fs::path& WorkFolder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("kestovar-fuzz-" + std::to_string(std::random_device{}()));
  return folder;
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A name usable as a file name inside the source folder: every byte kept except the ones
// a file name cannot hold or that would lead out of the folder.
std::string AsFileName(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\0')
      c = '_';
  }
  if (name.empty() || name == "." || name == "..")
    name += "_";
  return name;
}

// A mode argument the harness hands over, and the row it selects; a null row stands for a
// random string.
struct TDraw {
  std::string Spelling;
  const tool::TModeInfo* Mode;
};

// The seed corpus was written when a choice picked, in this order, these modes, spelled
// as given (a hyphen and an upper case letter select a mode too), and the next choice a
// random string. They keep their places, so every seed still runs the mode it ran with.
struct TSeedDraw {
  tool::TMode Id;
  bool HyphenUpper;
};
constexpr TSeedDraw kSeedDraws[] = {
    {tool::TMode::Add, false},     {tool::TMode::Extract, true}, {tool::TMode::Delete, false},
    {tool::TMode::Extract, false}, {tool::TMode::List, false},   {tool::TMode::Create, true},
};

// The seeds' draws, a random string, then every row of the table that none of the seeds
// draws, in table order.
const std::vector<TDraw>& Draws() {
  static const std::vector<TDraw> draws = [] {
    const std::vector<tool::TModeInfo>& rows = tool::Modes();
    std::vector<TDraw> result;
    for (const TSeedDraw& seed : kSeedDraws) {
      for (const tool::TModeInfo& row : rows) {
        if (row.Id != seed.Id)
          continue;
        const char letter =
            seed.HyphenUpper ? static_cast<char>(row.Letter - 'a' + 'A') : row.Letter;
        result.push_back({std::string(seed.HyphenUpper ? "-" : "/") + letter, &row});
      }
    }
    result.push_back({"", nullptr});
    for (const tool::TModeInfo& row : rows) {
      bool seeded = false;
      for (const TSeedDraw& seed : kSeedDraws)
        seeded = seeded || seed.Id == row.Id;
      if (!seeded)
        result.push_back({std::string("/") + row.Letter, &row});
    }
    return result;
  }();
  return draws;
}

// What a run may do to the pair.
enum class TEffect {
  ReadsOnly,  // both files stay as they were
  Appends,    // the IMG file keeps its bytes and may grow, the DIR file may change
  Removes,    // the IMG file stays as it was, the DIR file may only shrink
  Creates,    // a new pair where there is none: over the harness's pair it must refuse
  Rebuilds,   // the same records with the same data, the IMG file packed; or nothing
  Renames,    // the same records but for names that read back as stored; or nothing
};

// What a run may do, and what to call it in a finding.
struct TRunRule {
  std::string name;
  TEffect effect;
};

// A mode that writes may change the pair in its own way; one that the table says only
// reads must leave it as it was, which checks that claim too.
TEffect EffectOf(const tool::TModeInfo& mode) {
  if (mode.Access == archive::TArchiveAccess::Read)
    return TEffect::ReadsOnly;
  if (mode.Access == archive::TArchiveAccess::Create)
    return TEffect::Creates;
  switch (mode.Id) {
    case tool::TMode::Add:
      return TEffect::Appends;
    case tool::TMode::Delete:
      return TEffect::Removes;
    case tool::TMode::Rebuild:
      return TEffect::Rebuilds;
    case tool::TMode::Rename:
      return TEffect::Renames;
    case tool::TMode::Extract:
    case tool::TMode::List:
    case tool::TMode::Create:
    case tool::TMode::Test:
    case tool::TMode::Compare:
    // The harness's pair is made afresh, with no change of it recorded beside it: an undo
    // finds nothing to undo and leaves it as it is.
    case tool::TMode::Undo:
      break;
  }
  return TEffect::ReadsOnly;
}

// The rule for the command line as the program received it, by the program's own table
// of modes: the IMG file's path, the mode, then as many arguments as the mode's row needs
// before anything is opened. A count the row refuses once the pair is open (no name where
// one is required, any name where none is taken) changes nothing either.
TRunRule RuleFor(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2)
    return {"a run with too few arguments", TEffect::ReadsOnly};
  const tool::TModeInfo* mode = tool::ModeOf(arguments[1]);
  if (mode == nullptr)
    return {arguments.size() < 3 ? "a run with too few arguments" : "an invalid mode",
            TEffect::ReadsOnly};
  const std::string name = std::string("mode /") + mode->Letter;
  if (arguments.size() < mode->MinArguments)
    return {name + " with too few arguments", TEffect::ReadsOnly};
  if (tool::CountRefusal(*mode, arguments.size()) != nullptr)
    return {name + " with a count of arguments it refuses", TEffect::ReadsOnly};
  return {name, EffectOf(*mode)};
}

// The list the program gets from a command line holding `words`: each one handed over as a
// C string, so it ends at its first zero byte, and the empty ones dropped by the platform
// layer itself.
std::vector<std::string> AsCommandLine(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("kestovar"));
  for (const std::string& word : words)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> arguments;
  for (const os::TArgument& argument :
       os::ProgramArguments(static_cast<int>(argv.size() - 1), argv.data()))
    arguments.push_back(argument.Text);
  return arguments;
}

// Readable on a terminal whatever the bytes: the rest as \xNN.
std::string Printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\' && c != '"') {
      shown += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

// Says which property broke, and for which command line, before aborting, so that a
// finding is read from its log rather than from a debugger.
// The bytes of the record at `at` of `dir`: its whole sectors, as far as `img` holds them.
std::string EntryData(const std::string& img, const std::string& dir, std::size_t at) {
  auto number = [&](std::size_t from) {
    std::uint64_t value = 0;
    for (int i = 3; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(dir[from + static_cast<std::size_t>(i)]);
    return value;
  };
  const std::uint64_t begin = number(at) * 2048, length = number(at + 4) * 2048;
  return begin >= img.size()
             ? std::string()
             : img.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(length));
}

[[noreturn]] void Fail(const TRunRule& rule, const char* broken,
                       const std::vector<std::string>& arguments, const std::string& report) {
  std::fprintf(stderr, "kestovar_archive_fuzzer: %s: %s\n", rule.name.c_str(), broken);
  std::fprintf(stderr, "  %zu arguments, the mode argument ", arguments.size());
  if (arguments.size() > 1)
    std::fprintf(stderr, "\"%s\"\n", Printable(arguments[1]).c_str());
  else
    std::fprintf(stderr, "missing\n");
  if (!report.empty())
    std::fprintf(stderr, "  the program reported:\n%s", report.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const fs::path& work = WorkFolder();
  std::error_code ignored;
  fs::remove_all(work, ignored);
  fs::create_directories(work / "src");
  fs::create_directories(work / "out");

  const std::vector<TDraw>& draws = Draws();
  const TDraw& draw = draws[input.ConsumeIntegralInRange<std::size_t>(0, draws.size() - 1)];
  const std::string mode =
      draw.Mode != nullptr ? draw.Spelling : input.ConsumeRandomLengthString(4);
  // How the arguments are drawn only; what the run may change comes from RuleFor below.
  // Only an add reads its names as files: a create always meets the harness's pair and is
  // refused before it reads one.
  const bool drewAdd = draw.Mode != nullptr && draw.Mode->Id == tool::TMode::Add;
  const bool drewFolder = draw.Mode != nullptr && draw.Mode->Folder != 0;
  const std::string dir = input.ConsumeRandomLengthString(2048);
  const std::string img = input.ConsumeRandomLengthString(16384);
  const std::string imgPath = (work / "pack.img").string();
  Write(imgPath, img);
  Write(work / "pack.dir", dir);

  std::vector<std::string> words = {imgPath, mode};
  if (drewFolder)
    words.push_back((work / "out").string());
  const int names = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < names; ++i) {
    std::string name = input.ConsumeRandomLengthString(40);
    if (drewAdd) {
      name = AsFileName(name);
      if (input.ConsumeBool())
        Write(work / "src" / name, input.ConsumeRandomLengthString(6000));
      name = (work / "src" / name).string();
    }
    words.push_back(name);
  }
  const std::vector<std::string> arguments = AsCommandLine(words);
  const TRunRule rule = RuleFor(arguments);

  TStatusOutput out;
  test::TFaultSystem system(os::PlatformSystem());  // never armed: it only keeps the report
  system.CaptureStandardStreams();
  const int status = tool::RunProgram(system, arguments, out, "Kestovar");
  const std::string& report = system.Stderr();
  const auto check = [&](bool condition, const char* broken) {
    if (!condition)
      Fail(rule, broken, arguments, report);
  };
  check((status == 0 || status == 2) && OnlyReasons(report, out.Errors),
        "the run did not reach its end");
  const bool notAllDone = out.Errors > 0 || (out.Usage && !arguments.empty());
  check(status == (notAllDone ? 2 : 0), "the exit status does not say whether all was done");

  const std::string imgAfter = Read(imgPath), dirAfter = Read(work / "pack.dir");
  if (rule.effect != TEffect::Rebuilds) {
    check(imgAfter.size() >= img.size() && imgAfter.compare(0, img.size(), img) == 0,
          "bytes the IMG file had were changed or cut");
  }
  switch (rule.effect) {
    case TEffect::ReadsOnly:
      check(imgAfter == img, "the IMG file changed");
      check(dirAfter == dir, "the DIR file changed");
      break;
    case TEffect::Appends: {
      // A record the DIR file did not have before is one the add wrote.
      std::set<std::string> before;
      for (std::size_t at = 0; at + 32 <= dir.size(); at += 32)
        before.insert(dir.substr(at, 32));
      for (std::size_t at = 0; at + 32 <= dirAfter.size(); at += 32) {
        check(before.count(dirAfter.substr(at, 32)) > 0 || ReadsBackAsStored(dirAfter, at),
              "an add stored a name that reads back as another");
      }
      break;
    }
    case TEffect::Removes:
      check(imgAfter == img, "the IMG file changed");
      check(dirAfter.size() <= dir.size(), "the DIR file grew");
      break;
    case TEffect::Creates:
      check(imgAfter == img, "a create changed the existing IMG file");
      check(dirAfter == dir, "a create changed the existing DIR file");
      break;
    case TEffect::Rebuilds:
      if (imgAfter == img && dirAfter == dir)
        break;  // refused (an entry past the end) or already packed
      check(dirAfter.size() == dir.size() / 32 * 32, "a rebuild changed the number of records");
      check(imgAfter.size() <= img.size(), "a rebuild grew the IMG file");
      for (std::size_t at = 0; at + 32 <= dirAfter.size(); at += 32) {
        check(dirAfter.compare(at + 4, 28, dir, at + 4, 28) == 0,
              "a rebuild changed a record beyond its first sector");
        check(EntryData(imgAfter, dirAfter, at) == EntryData(img, dir, at),
              "a rebuild changed an entry's data");
      }
      break;
    case TEffect::Renames:
      check(imgAfter == img, "a rename changed the IMG file");
      if (dirAfter == dir)
        break;  // nothing renamed
      check(dirAfter.size() == dir.size() / 32 * 32, "a rename changed the number of records");
      for (std::size_t at = 0; at + 32 <= dirAfter.size(); at += 32) {
        check(dirAfter.compare(at, 8, dir, at, 8) == 0, "a rename changed a record's sectors");
        check(dirAfter.compare(at + 8, 24, dir, at + 8, 24) == 0 || ReadsBackAsStored(dirAfter, at),
              "a rename stored a name that reads back as another");
      }
      break;
  }
  // Extraction writes into out/ and nowhere else, and only files, whatever the names. A
  // commit of add, delete or rename keeps what an undo of it needs beside the pair.
  const bool commits = rule.effect == TEffect::Appends || rule.effect == TEffect::Removes ||
                       rule.effect == TEffect::Renames;
  const std::set<std::string> keptForUndo = {"pack.img.kestovar-undo", "pack.dir.kestovar-undo"};
  bool kept = false;
  for (const fs::directory_entry& item : fs::directory_iterator(work)) {
    const std::string name = item.path().filename().string();
    kept = kept || keptForUndo.count(name) > 0;
    check(name == "pack.img" || name == "pack.dir" || name == "src" || name == "out" ||
              (commits && keptForUndo.count(name) > 0),
          "a file appeared outside the extraction folder");
  }
  for (const fs::directory_entry& item : fs::directory_iterator(work / "out"))
    check(item.is_regular_file(), "something other than a file appeared in the extraction folder");
  check(dirAfter.size() % 32 == 0 || dirAfter == dir,
        "the DIR file was rewritten but is not whole records");
  bool reopened = false;
  std::size_t entries = 0;
  try {
    archive::TVYX3Archive archive(os::PlatformSystem(), imgPath, archive::TArchiveAccess::Write);
    entries = static_cast<std::size_t>(archive.Table().EntryCount());
    reopened = true;
  } catch (...) {
  }
  check(reopened, "the pair no longer opens");
  check(entries == dirAfter.size() / 32, "the reopened pair does not count one entry per record");
  if (kept) {
    // The undo gives back the pair exactly as the run found it, and leaves nothing to undo.
    TStatusOutput undoOut;
    test::TFaultSystem undoSystem(os::PlatformSystem());
    undoSystem.CaptureStandardStreams();
    const int undone = tool::RunProgram(undoSystem, {imgPath, "/u"}, undoOut, "Kestovar");
    check(undone == 0, "the undo of the run's change failed");
    check(Read(imgPath) == img && Read(work / "pack.dir") == dir,
          "the undo did not give back the pair the run found");
    for (const std::string& name : keptForUndo)
      check(!fs::exists(work / name), "the undo left what it undid beside the pair");
  }
  return 0;
}
