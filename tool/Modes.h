// The modes the tool knows, one row each: how a mode is written, the line that says it was
// chosen, the arguments it takes, whether it changes the pair, its lines in the usage block
// and its command. The driver, the usage block and the fuzzer all read this table, so a new
// mode is one more row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tool {

struct TCommandContext;

enum class TMode { Add, Extract, Delete, List, Create, Rebuild };

struct TModeInfo {
  TMode Id;
  // The letter after `/` or `-`, in lower case; the upper case selects the mode too.
  char Letter;
  // The line that says the mode was chosen.
  const char* SelectedLine;
  // Whether the IMG path and the mode alone are a whole command line: the others need at
  // least one more argument before the archive is even looked at.
  bool TwoAreEnough;
  // The position of the first file or name argument, from which on `@list` arguments may
  // stand (extract's folder comes first and is never a list); 0 for a mode that takes no
  // names.
  std::size_t FirstName;
  // Whether the mode may change the pair; one that only reads it never writes a byte.
  bool Writes;
  // The mode's lines in the usage block: its title and its command line.
  const char* UsageTitle;
  const char* UsageLine;
  void (*Run)(TCommandContext& context);
};

// Every mode, in the order of the usage block: add, extract and delete first, whose lines
// scripts read.
const std::vector<TModeInfo>& Modes();

// The mode that `argument` selects: a slash or a hyphen and a mode's letter, in either
// case, and nothing else; nullptr when it selects none.
const TModeInfo* ModeOf(const std::string& argument);

}  // namespace tool
