// Arbitrary DIR and IMG bytes, an arbitrary command and arbitrary name arguments, run
// in-process on a pair in a temporary folder. Beyond the sanitizers' own findings, a run
// must reach its end, the IMG file must keep every byte it had, and extraction and an
// invalid mode must leave the pair as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TextOutput.h"
#include "VyxArchive.h"

namespace {

namespace fs = std::filesystem;

class TDiscardOutput : public TTextOutput {
 public:
  void WriteLine(const std::string&) override {}
  void Flush() override {}
};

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

void Check(bool condition) {
  if (!condition)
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

  static const char* const kModes[] = {"/a", "-X", "/d", "/x"};
  const int modeChoice = input.ConsumeIntegralInRange(0, 4);
  const std::string mode = modeChoice < 4 ? kModes[modeChoice] : input.ConsumeRandomLengthString(4);
  const bool adding = modeChoice == 0, extracting = modeChoice == 1 || modeChoice == 3,
             deleting = modeChoice == 2;
  const std::string dir = input.ConsumeRandomLengthString(2048);
  const std::string img = input.ConsumeRandomLengthString(16384);
  const std::string imgPath = (work / "pack.img").string();
  Write(imgPath, img);
  Write(work / "pack.dir", dir);

  os::TArgumentList arguments = {imgPath, mode};
  if (extracting)
    arguments.push_back((work / "out").string());
  const int names = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < names; ++i) {
    std::string name = input.ConsumeRandomLengthString(40);
    if (adding) {
      name = AsFileName(name);
      if (input.ConsumeBool())
        Write(work / "src" / name, input.ConsumeRandomLengthString(6000));
      name = (work / "src" / name).string();
    }
    // The program drops empty arguments before anything sees them.
    if (!name.empty())
      arguments.push_back(name);
  }

  TDiscardOutput out;
  std::string report;
  const int status =
      RunProgram(arguments, out, "Kestovar", [&](const std::string& text) { report += text; });
  Check(status == 0 && report.empty());

  const std::string imgAfter = Read(imgPath), dirAfter = Read(work / "pack.dir");
  Check(imgAfter.size() >= img.size() && imgAfter.compare(0, img.size(), img) == 0);
  if (!adding && !deleting)
    Check(dirAfter == dir && imgAfter == img);
  if (deleting)
    Check(imgAfter == img && dirAfter.size() <= dir.size());
  Check(dirAfter.size() % 32 == 0 || dirAfter == dir);
  // The pair still opens, and every record is whole.
  try {
    TVYX3Archive reopened(imgPath, false);
    Check(static_cast<std::size_t>(reopened.EntryCount()) == dirAfter.size() / 32);
  } catch (...) {
    Check(false);
  }
  return 0;
}
