// The modes the tool knows, one row each: how a mode is written, the line that says it was
// chosen, where its arguments stand and how many it needs, how it holds the pair, its lines
// in the usage block and its command. The driver, the commands, the usage block and the
// fuzzer all read this table, so a new mode is one more row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ArchivePair.h"
#include "Options.h"

namespace tool {

struct TCommandContext;

enum class TMode { Add, Extract, Delete, List, Create, Rebuild, Rename, Test, Compare, Undo };

enum class TNames { Optional, Required, None };

struct TModeInfo {
  TMode Id;
  // The letter after `/` or `-`, in lower case; the upper case selects the mode too.
  char Letter;
  // The line that says the mode was chosen.
  const char* SelectedLine;
  // How many arguments, the IMG path and the mode among them, a command line needs before
  // the archive is even looked at; with fewer the run only shows the usage.
  std::size_t MinArguments;
  // The position of the folder argument (extract's target), taken as typed and never as a
  // list; 0 for a mode that takes no folder.
  std::size_t Folder;
  // The position of the first file or name argument, from which on `@list` arguments may
  // stand; for a mode that takes no names, the position after its last argument.
  std::size_t FirstName;
  // Whether the names may be left out, must be typed, or may not be given at all. The rule
  // goes by the arguments as typed: a list that holds no line leaves a mode with no names,
  // not with too few arguments.
  TNames Names;
  // How the pair is held: only read (shared with other readers), changed, or made new.
  archive::TArchiveAccess Access;
  // The options that mean something to the mode; any other is refused as a usage error.
  TOptionSet Takes;
  // The mode's lines in the usage block: its title and its command line.
  const char* UsageTitle;
  const char* UsageLine;
  void (*Run)(TCommandContext& context);
};

// Whether the mode's arguments are files (add and create), which are read as the system's
// paths, rather than names of entries, which are spelled as stored.
inline bool ReadsFiles(const TModeInfo& mode) {
  return (mode.Takes & OptionBit(TOption::As)) != 0;
}

// Every mode, in the order of the usage block: add, extract and delete first, whose lines
// scripts read.
const std::vector<TModeInfo>& Modes();

// The mode that `argument` selects: a slash or a hyphen and a mode's letter, in either
// case, and nothing else; nullptr when it selects none.
const TModeInfo* ModeOf(const std::string& argument);

// The line that refuses a command line of `typed` arguments (as typed, lists not read) once
// the archive is open: too few when names are required and none was typed, too many when
// the mode takes none and more follow; nullptr when the count suits the mode.
const char* CountRefusal(const TModeInfo& mode, std::size_t typed);

// The first option among `options` that `mode` takes no meaning from; nullptr when every
// one fits.
const TOptionInfo* UnfitOption(const TModeInfo& mode, const TOptions& options);

}  // namespace tool
