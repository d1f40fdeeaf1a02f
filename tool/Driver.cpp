#include "Driver.h"

#include <cstdint>
#include <memory>

#include "Commands.h"
#include "VyxArchive.h"

namespace {

void PrintBanner(TTextOutput& out) {
  out.WriteLine("");
  out.WriteLine("VYX Command Line IMG Editing Tool 1.0");
  out.WriteLine("=====================================");
  out.WriteLine("Kestovar: adds, extracts and deletes entries of IMG/DIR archive pairs");
  out.WriteLine("");
}

void PrintStatusHeader(TTextOutput& out) {
  out.WriteLine("Program Status");
  out.WriteLine("--------------");
  out.WriteLine("");
}

void PrintUsage(TTextOutput& out) {
  out.WriteLine("Usage Instructions");
  out.WriteLine("------------------");
  out.WriteLine("");
  out.WriteLine("  Add File:");
  out.WriteLine("    Usage: Kestovar <IMG-FILE> /a <FILENAME> [ <FILENAME> ... ]");
  out.WriteLine("");
  out.WriteLine("  Extract File:");
  out.WriteLine("    Usage: Kestovar <IMG-FILE> /x <EXTRACT-DIR> <FILENAME>  [ <FILENAME> ... ]");
  out.WriteLine("");
  out.WriteLine("  Delete File:");
  out.WriteLine("    Usage: Kestovar <IMG-FILE> /d <FILENAME>  [ <FILENAME> ... ]");
  out.WriteLine("");
  out.WriteLine("  Rebuild Archive:");
  out.WriteLine("    Usage: Kestovar <IMG-FILE> /r");
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// 0 = no command, 1 = add, 2 = extract, 3 = delete, 4 = rebuild.
std::uint8_t SelectMode(const std::string& argument, TTextOutput& out) {
  const std::string mode = LowerAscii(argument);
  if (mode == "/a" || mode == "-a") {
    out.WriteLine("SUCCESS: Add Mode Selected");
    return 1;
  }
  if (mode == "/x" || mode == "-x") {
    out.WriteLine("SUCCESS: Extract Mode Selected");
    return 2;
  }
  if (mode == "/d" || mode == "-d") {
    out.WriteLine("SUCCESS: Delete Mode Selected");
    return 3;
  }
  if (mode == "/r" || mode == "-r") {
    out.WriteLine("SUCCESS: Rebuild Mode Selected");
    return 4;
  }
  out.WriteLine("ERROR: Invalid Mode Specified");
  return 0;
}

// Opens the archive, runs the selected command and closes the archive again.
void RunOnArchive(os::TSystem& system, const std::vector<std::string>& arguments, TTextOutput& out,
                  bool& showUsage) {
  const std::string& imgPath = arguments[0];
  if (!system.IsFile(imgPath)) {
    out.WriteLine("ERROR: Cannot Find Archive: " + imgPath);
    out.WriteLine("");
    return;
  }
  std::unique_ptr<TVYX3Archive> archive;
  bool opened =
      GuardedStep([&] { archive = std::make_unique<TVYX3Archive>(system, imgPath, false); });
  if (!opened) {
    out.WriteLine("ERROR: Cannot Open Archive: " + imgPath);
    out.WriteLine("");
    return;
  }
  out.WriteLine("SUCCESS: Archive Opened Successfully");
  const std::uint8_t Mode = SelectMode(arguments[1], out);
  TCommandContext context{system, *archive, arguments, out, showUsage};
  switch (Mode) {
    case 1:
      RunAddCommand(context);
      break;
    case 2:
      RunExtractCommand(context);
      break;
    case 3:
      RunDeleteCommand(context);
      break;
    case 4:
      RunRebuildCommand(context);
      break;
    default:
      break;
  }
  archive.reset();
  out.WriteLine("SUCCESS: Archive Closed Successfully");
  out.WriteLine("");
}

}  // namespace

void RunDriver(os::TSystem& system, const std::vector<std::string>& arguments, TTextOutput& out) {
  PrintBanner(out);
  bool ShowUsage = true;
  // The rebuild mode needs nothing beyond the archive and itself.
  const bool enough = arguments.size() >= 3 ||
                      (arguments.size() == 2 &&
                       (LowerAscii(arguments[1]) == "/r" || LowerAscii(arguments[1]) == "-r"));
  if (enough) {
    PrintStatusHeader(out);
    RunOnArchive(system, arguments, out, ShowUsage);
  }
  if (ShowUsage)
    PrintUsage(out);
}
