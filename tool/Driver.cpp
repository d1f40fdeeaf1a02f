#include "Driver.h"

#include <memory>
#include <optional>

#include "Commands.h"
#include "DirPath.h"
#include "NameLists.h"
#include "Report.h"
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
  // Scripts read the eleven lines above; the modes added since come after them.
  out.WriteLine("");
  out.WriteLine("  List Files:");
  out.WriteLine("    Usage: Kestovar <IMG-FILE> /l [ <NAME> ... ]");
  out.WriteLine("");
  out.WriteLine("  Create Archive:");
  out.WriteLine("    Usage: Kestovar <IMG-FILE> /n [ <FILENAME> ... ]");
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

enum class TMode { None, Add, Extract, Delete, List, Create, Rebuild };

// A slash or a hyphen and the mode's letter, in either case.
TMode ModeOf(const std::string& argument) {
  const std::string mode = LowerAscii(argument);
  if (mode.size() != 2 || (mode[0] != '/' && mode[0] != '-'))
    return TMode::None;
  switch (mode[1]) {
    case 'a':
      return TMode::Add;
    case 'x':
      return TMode::Extract;
    case 'd':
      return TMode::Delete;
    case 'l':
      return TMode::List;
    case 'n':
      return TMode::Create;
    case 'r':
      return TMode::Rebuild;
    default:
      return TMode::None;
  }
}

void AnnounceMode(TMode mode, TTextOutput& out) {
  switch (mode) {
    case TMode::Add:
      out.WriteLine("SUCCESS: Add Mode Selected");
      break;
    case TMode::Extract:
      out.WriteLine("SUCCESS: Extract Mode Selected");
      break;
    case TMode::Delete:
      out.WriteLine("SUCCESS: Delete Mode Selected");
      break;
    case TMode::List:
      out.WriteLine("SUCCESS: List Mode Selected");
      break;
    case TMode::Create:
      out.WriteLine("SUCCESS: Create Mode Selected");
      break;
    case TMode::Rebuild:
      out.WriteLine("SUCCESS: Rebuild Mode Selected");
      break;
    case TMode::None:
      out.WriteLine("ERROR: Invalid Mode Specified");
      break;
  }
}

void RunCommand(TMode mode, TCommandContext& context) {
  switch (mode) {
    case TMode::Add:
    case TMode::Create:  // a new archive gets its files as an add puts them in
      RunAddCommand(context);
      break;
    case TMode::Extract:
      RunExtractCommand(context);
      break;
    case TMode::Delete:
      RunDeleteCommand(context);
      break;
    case TMode::List:
      RunListCommand(context);
      break;
    case TMode::Rebuild:
      RunRebuildCommand(context);
      break;
    case TMode::None:
      break;
  }
}

// Where the file or name arguments of a mode start, the arguments a list may stand among:
// extract's folder comes first and is never a list, and rebuild takes no names.
std::size_t FirstFileOrNameArgument(TMode mode, std::size_t count) {
  switch (mode) {
    case TMode::Add:
    case TMode::Create:
    case TMode::Delete:
    case TMode::List:
      return 2;
    case TMode::Extract:
      return 3;
    case TMode::Rebuild:
    case TMode::None:
      break;
  }
  return count;
}

// Why a create is refused before anything is written: a pair file already there.
std::optional<TFailureCause> ExistingPairFile(os::TSystem& system, const std::string& imgPath) {
  for (const std::string& path : {imgPath, DirPathFor(imgPath)}) {
    if (system.Exists(path))
      return TFailureCause{path, "Already exists"};
  }
  return std::nullopt;
}

// Opens the archive (creates it, in the create mode), runs the selected command and closes
// the archive again.
void RunOnArchive(os::TSystem& system, const std::vector<os::TArgument>& arguments, TMode mode,
                  TReportOutput& out, bool& showUsage) {
  const std::string& imgPath = arguments[0].Text;
  const std::string refusedLine = mode == TMode::Create ? "ERROR: Cannot Create Archive: " + imgPath
                                                        : "ERROR: Cannot Find Archive: " + imgPath;
  if (!arguments[0].Exact) {
    out.WriteFailure(refusedLine, {imgPath, kNotWholeText});
    out.WriteLine("");
    return;
  }
  std::unique_ptr<TVYX3Archive> archive;
  if (mode == TMode::Create) {
    // Neither file of the pair may be there: an existing pair is never even opened. The
    // exclusive create then also refuses a file that appears meanwhile.
    std::optional<TFailureCause> failure = ExistingPairFile(system, imgPath);
    if (!failure) {
      failure = GuardedStep(imgPath, [&] {
        archive = std::make_unique<TVYX3Archive>(system, imgPath, TArchiveAccess::Create);
      });
    }
    if (failure) {
      out.WriteFailure(refusedLine, *failure);
      out.WriteLine("");
      return;
    }
    out.WriteLine("SUCCESS: Archive Created Successfully");
  } else {
    if (!system.IsFile(imgPath)) {
      out.WriteLine(refusedLine);
      out.WriteLine("");
      return;
    }
    // Listing and extracting only read: they share the pair with other readers, and a mode
    // that is no mode does nothing.
    const bool writes = mode == TMode::Add || mode == TMode::Delete || mode == TMode::Rebuild;
    const TArchiveAccess access = writes ? TArchiveAccess::Write : TArchiveAccess::Read;
    const std::optional<TFailureCause> failure = GuardedStep(
        imgPath, [&] { archive = std::make_unique<TVYX3Archive>(system, imgPath, access); });
    if (failure) {
      out.WriteFailure("ERROR: Cannot Open Archive: " + imgPath, *failure);
      out.WriteLine("");
      return;
    }
    out.WriteLine("SUCCESS: Archive Opened Successfully");
  }
  if (mode == TMode::None && !arguments[1].Exact)
    out.WriteFailure("ERROR: Invalid Mode Specified", {arguments[1].Text, kNotWholeText});
  else
    AnnounceMode(mode, out);
  // Lists are read once the mode is known, so their lines come before the command's. Without
  // a list the command works on the arguments as they came: no copy of ten thousand names.
  const std::size_t first = FirstFileOrNameArgument(mode, arguments.size());
  std::vector<os::TArgument> expanded;
  const bool lists = HasNameList(arguments, first);
  if (lists)
    expanded = ExpandNameLists(system, arguments, first, out);
  TCommandContext context{system,           *archive, lists ? expanded : arguments,
                          arguments.size(), out,      showUsage};
  RunCommand(mode, context);
  archive.reset();
  out.WriteLine("SUCCESS: Archive Closed Successfully");
  out.WriteLine("");
}

}  // namespace

int RunDriver(os::TSystem& system, const std::vector<os::TArgument>& arguments,
              TTextOutput& standardOutput) {
  TReportOutput out(standardOutput, system);
  PrintBanner(out);
  bool ShowUsage = true;
  // The mode is known before the archive is looked at: a create wants no file there, and
  // listing, creating and rebuilding need no name, so two arguments are enough for them.
  const TMode mode = arguments.size() >= 2 ? ModeOf(arguments[1].Text) : TMode::None;
  const bool twoAreEnough = mode == TMode::List || mode == TMode::Create || mode == TMode::Rebuild;
  if (arguments.size() >= 3 || (arguments.size() == 2 && twoAreEnough)) {
    PrintStatusHeader(out);
    RunOnArchive(system, arguments, mode, out, ShowUsage);
  }
  if (ShowUsage)
    PrintUsage(out);
  // A run without any argument asked only for the usage, and got it.
  const bool incomplete = ShowUsage && !arguments.empty();
  return out.ReportedError() || incomplete ? kNotAllDone : kAllDone;
}
