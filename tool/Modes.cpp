#include "Modes.h"

#include "Commands.h"

namespace tool {

const std::vector<TModeInfo>& Modes() {
  // A new archive gets its files as an add puts them in, so create runs the add command.
  static const std::vector<TModeInfo> modes = {
      {TMode::Add, 'a', "SUCCESS: Add Mode Selected", false, 2, true, "  Add File:",
       "    Usage: Kestovar <IMG-FILE> /a <FILENAME> [ <FILENAME> ... ]", RunAddCommand},
      {TMode::Extract, 'x', "SUCCESS: Extract Mode Selected", false, 3, false, "  Extract File:",
       "    Usage: Kestovar <IMG-FILE> /x <EXTRACT-DIR> <FILENAME>  [ <FILENAME> ... ]",
       RunExtractCommand},
      {TMode::Delete, 'd', "SUCCESS: Delete Mode Selected", false, 2, true, "  Delete File:",
       "    Usage: Kestovar <IMG-FILE> /d <FILENAME>  [ <FILENAME> ... ]", RunDeleteCommand},
      {TMode::List, 'l', "SUCCESS: List Mode Selected", true, 2, false,
       "  List Files:", "    Usage: Kestovar <IMG-FILE> /l [ <NAME> ... ]", RunListCommand},
      {TMode::Create, 'n', "SUCCESS: Create Mode Selected", true, 2, true,
       "  Create Archive:", "    Usage: Kestovar <IMG-FILE> /n [ <FILENAME> ... ]", RunAddCommand},
      {TMode::Rebuild, 'r', "SUCCESS: Rebuild Mode Selected", true, 0, true,
       "  Rebuild Archive:", "    Usage: Kestovar <IMG-FILE> /r", RunRebuildCommand},
  };
  return modes;
}

const TModeInfo* ModeOf(const std::string& argument) {
  if (argument.size() != 2 || (argument[0] != '/' && argument[0] != '-'))
    return nullptr;
  char letter = argument[1];
  if (letter >= 'A' && letter <= 'Z')
    letter = static_cast<char>(letter - 'A' + 'a');
  for (const TModeInfo& mode : Modes()) {
    if (mode.Letter == letter)
      return &mode;
  }
  return nullptr;
}

}  // namespace tool
