#include "Driver.h"

#include <cstddef>
#include <memory>
#include <optional>

#include "Commands.h"
#include "DirPath.h"
#include "Modes.h"
#include "NameLists.h"
#include "Options.h"
#include "PairWait.h"
#include "Report.h"
#include "StandardStreams.h"
#include "VyxArchive.h"

namespace tool {

namespace {

void PrintBanner(os::TTextOutput& out) {
  out.WriteLine("");
  out.WriteLine("VYX Command Line IMG Editing Tool 1.0");
  out.WriteLine("=====================================");
  out.WriteLine("Kestovar: adds, extracts and deletes entries of IMG/DIR archive pairs");
  out.WriteLine("");
}

void PrintStatusHeader(os::TTextOutput& out) {
  out.WriteLine("Program Status");
  out.WriteLine("--------------");
  out.WriteLine("");
}

void PrintUsage(os::TTextOutput& out) {
  out.WriteLine("Usage Instructions");
  out.WriteLine("------------------");
  // Scripts read the first eleven lines, down to delete's; the modes added since follow.
  for (const TModeInfo& mode : Modes()) {
    out.WriteLine("");
    out.WriteLine(mode.UsageTitle);
    out.WriteLine(mode.UsageLine);
  }
  out.WriteLine("");
  out.WriteLine("  Options, before <IMG-FILE> (-- ends them):");
  for (const TOptionInfo& option : Options()) {
    if (option.UsageLine != nullptr)
      out.WriteLine(option.UsageLine);
  }
}

// What --help adds to the usage block: the rest a script writer needs to know.
void PrintHelp(os::TTextOutput& out) {
  PrintUsage(out);
  for (const char* line : {
           "",
           "  Name Lists:",
           "    @FILE among the names stands for the lines of FILE, one name a line",
           "    (UTF-8, UTF-16 with a byte-order mark, or on Windows the ANSI code page;",
           "    with --null, NUL-separated).",
           "",
           "  Wildcards:",
           "    * matches any run of characters and ? any one, letter case ignored;",
           "    --literal makes them plain characters.",
           "",
           "  Exit Status:",
           "    0  everything asked was done",
           "    1  an unexpected failure stopped the run (a report on standard error)",
           "    2  an ERROR line was printed, or the arguments were wrong or incomplete",
           "    Ctrl-C ends the run as the signal ends a program; the pair is as its",
           "    last commit left it.",
       })
    out.WriteLine(line);
}

// Whether the mode after the options (`optionCount` arguments) takes --names: a mode that
// does not refuses it with the usage, on standard output as any refusal.
bool ListsNamesOnly(const std::vector<os::TArgument>& typed, std::size_t optionCount) {
  const TModeInfo* mode =
      typed.size() >= optionCount + 2 ? ModeOf(typed[optionCount + 1].Text) : nullptr;
  return mode != nullptr && (mode->Takes & OptionBit(TOption::Names)) != 0;
}

// Why a create is refused before anything is written: a pair file already there.
std::optional<TFailureCause> ExistingPairFile(os::TSystem& system, const std::string& imgPath) {
  for (const std::string& path : {imgPath, archive::DirPathFor(imgPath)}) {
    if (system.Exists(path))
      return TFailureCause{path, "Already exists"};
  }
  return std::nullopt;
}

// Opens the archive (or creates it, for a mode whose row says so), runs the selected command
// and closes the archive again; an invalid mode (null) runs no command in between.
void RunOnArchive(os::TSystem& system, const std::vector<os::TArgument>& arguments,
                  const TModeInfo* mode, const TOptions& options, TReportOutput& out,
                  bool& showUsage) {
  const std::string& imgPath = arguments[0].Text;
  // One that is no mode does nothing, so it only reads.
  const archive::TArchiveAccess access =
      mode != nullptr ? mode->Access : archive::TArchiveAccess::Read;
  const bool create = access == archive::TArchiveAccess::Create;
  // A dry run holds the pair as the real run would and writes nothing (TArchivePair).
  const bool dry = options.Has(TOption::DryRun);
  const std::string refusedLine = create ? "ERROR: Cannot Create Archive: " + imgPath
                                         : "ERROR: Cannot Find Archive: " + imgPath;
  if (!arguments[0].Exact) {
    out.WriteFailure(refusedLine, {imgPath, kNotWholeText});
    out.WriteLine("");
    return;
  }
  std::unique_ptr<archive::TVYX3Archive> archive;
  if (create) {
    // Neither file of the pair may be there: an existing pair is never even opened. The
    // exclusive create then also refuses a file that appears meanwhile.
    std::optional<TFailureCause> failure = ExistingPairFile(system, imgPath);
    if (!failure) {
      failure = GuardedStep(imgPath, [&] {
        archive = std::make_unique<archive::TVYX3Archive>(system, imgPath,
                                                          archive::TArchiveAccess::Create, dry);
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
    // A mode that only reads shares the pair with other readers.
    const std::optional<TFailureCause> failure = GuardedStep(imgPath, [&] {
      OpenWaiting(options, imgPath, [&] {
        archive = std::make_unique<archive::TVYX3Archive>(system, imgPath, access, dry);
      });
    });
    if (failure) {
      out.WriteFailure("ERROR: Cannot Open Archive: " + imgPath, *failure);
      out.WriteLine("");
      return;
    }
    out.WriteLine("SUCCESS: Archive Opened Successfully");
  }
  for (const archive::TPairNotice& notice : archive->Notices())
    out.WriteNotice({notice.Path, notice.Reason});
  if (mode == nullptr && !arguments[1].Exact)
    out.WriteFailure("ERROR: Invalid Mode Specified", {arguments[1].Text, kNotWholeText});
  else
    out.WriteLine(mode != nullptr ? mode->SelectedLine : "ERROR: Invalid Mode Specified");
  // A count the mode cannot take is refused before any list is read, and leaves the usage
  // to be shown.
  const char* const refusal = mode != nullptr ? CountRefusal(*mode, arguments.size()) : nullptr;
  if (refusal != nullptr) {
    out.WriteLine(refusal);
  } else if (mode != nullptr) {
    // Lists are read once the mode is known, so their lines come before the command's.
    // Without a list the command works on the arguments as they came: no copy of ten
    // thousand names.
    const std::size_t first = mode->Names != TNames::None ? mode->FirstName : arguments.size();
    std::vector<os::TArgument> expanded;
    std::size_t standardInput = StandardInputAt(*mode, arguments);
    const bool lists = HasNameList(arguments, first);
    if (lists)
      expanded = ExpandNameListsAround(system, arguments, first,
                                       {options.Has(TOption::Null), !ReadsFiles(*mode)}, out,
                                       standardInput);
    TCommandContext context{
        system,           *archive, *mode,     options,      lists ? expanded : arguments,
        arguments.size(), out,      showUsage, standardInput};
    // What the run has said so far goes out before the command's work, which may be one
    // long step (a large file, standard input): a reader of a pipe sees the run begin.
    out.Flush();
    mode->Run(context);
  }
  archive.reset();
  out.WriteLine("SUCCESS: Archive Closed Successfully");
  out.WriteLine("");
}

}  // namespace

int RunDriver(os::TSystem& system, const std::vector<os::TArgument>& typed,
              os::TTextOutput& standardOutput) {
  const TOptionParse parse = ParseOptions(typed);
  // Where standard output carries an extraction's data, every line goes to standard error;
  // where it carries names, only the ERROR lines do, and nothing else is shown.
  TStandardErrorOutput standardError(system);
  TErrorLinesOutput errorLines(system);
  const TOptions& given = parse.Options;
  const bool namesOnly = parse.Refusal.empty() && given.Has(TOption::Names) &&
                         !given.Has(TOption::Help) && !given.Has(TOption::Version) &&
                         ListsNamesOnly(typed, parse.Count);
  os::TTextOutput& reportTo = namesOnly                         ? errorLines
                              : ExtractsToStandardOutput(typed) ? standardError
                                                                : standardOutput;
  TReportOutput out(reportTo, system, &reportTo != &standardOutput);
  PrintBanner(out);
  if (!parse.Refusal.empty()) {
    out.WriteLine(parse.Refusal);
    out.WriteLine("");
    PrintUsage(out);
    return kNotAllDone;
  }
  const TOptions& options = parse.Options;
  // Help or the version is what the run was for: it is done then.
  if (options.Has(TOption::Help)) {
    PrintHelp(out);
    return kAllDone;
  }
  if (options.Has(TOption::Version))
    return kAllDone;
  // Without options the command line is used as it came: no copy of ten thousand names.
  std::vector<os::TArgument> rest;
  if (parse.Count > 0)
    rest.assign(typed.begin() + static_cast<std::ptrdiff_t>(parse.Count), typed.end());
  const std::vector<os::TArgument>& afterOptions = parse.Count > 0 ? rest : typed;
  // The short spellings of help count only alone, as they always did.
  if (parse.Count == 0 && afterOptions.size() == 1 && afterOptions[0].Exact) {
    const std::string& only = afterOptions[0].Text;
    if (only == "-h" || only == "/?" || only == "-?") {
      PrintHelp(out);
      return kAllDone;
    }
  }
  // An IMG file dropped onto the program in Explorer comes alone, in a window of its own
  // that closes when the run ends: nobody could have typed a mode, and a usage block shown
  // there helps nobody. Its list is what the user came to see.
  std::vector<os::TArgument> dropped;
  if (afterOptions.size() == 1 && system.ConsoleIsOwn())
    dropped = {afterOptions[0], os::TArgument{"/l", true}};
  const std::vector<os::TArgument>& arguments = dropped.empty() ? afterOptions : dropped;
  bool ShowUsage = true;
  // The mode is known before the archive is looked at: a create wants no file there, and
  // the row says how many arguments make a command line. A mode that is none needs a third
  // argument before it is reported as invalid.
  const TModeInfo* mode = arguments.size() >= 2 ? ModeOf(arguments[1].Text) : nullptr;
  const std::size_t enough = mode != nullptr ? mode->MinArguments : 3;
  const TOptionInfo* unfit = mode != nullptr ? UnfitOption(*mode, options) : nullptr;
  if (unfit != nullptr) {
    // Refused before the pair is looked at: an option the mode cannot honour must not
    // leave the user believing it was.
    out.WriteLine(std::string("ERROR: Option Not Valid In This Mode: ") + unfit->Name);
    out.WriteLine("");
  } else if (const std::optional<TUsageRefusal> refusal =
                 mode != nullptr ? StandardInputRefusal(*mode, options, arguments) : std::nullopt) {
    if (refusal->Cause)
      out.WriteFailure(refusal->Line, *refusal->Cause);
    else
      out.WriteLine(refusal->Line);
    out.WriteLine("");
  } else if (arguments.size() >= 2 && arguments.size() >= enough) {
    PrintStatusHeader(out);
    RunOnArchive(system, arguments, mode, options, out, ShowUsage);
  }
  if (ShowUsage)
    PrintUsage(out);
  // A run without any argument asked only for the usage, and got it.
  const bool incomplete = ShowUsage && !typed.empty();
  return out.ReportedError() || incomplete ? kNotAllDone : kAllDone;
}

}  // namespace tool
