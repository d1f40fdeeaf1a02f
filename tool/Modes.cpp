#include "Modes.h"

#include "Commands.h"

namespace tool {

const std::vector<TModeInfo>& Modes() {
  // A new archive gets its files as an add puts them in, so create runs the add command.
  static const std::vector<TModeInfo> modes = {
      {TMode::Add, 'a', "SUCCESS: Add Mode Selected", 3, 0, 2, TNames::Required,
       archive::TArchiveAccess::Write, "  Add File:",
       "    Usage: Kestovar <IMG-FILE> /a <FILENAME> [ <FILENAME> ... ]", RunAddCommand},
      // The folder alone is enough to open the archive; the missing names are reported then.
      {TMode::Extract, 'x', "SUCCESS: Extract Mode Selected", 3, 2, 3, TNames::Required,
       archive::TArchiveAccess::Read, "  Extract File:",
       "    Usage: Kestovar <IMG-FILE> /x <EXTRACT-DIR> <FILENAME>  [ <FILENAME> ... ]",
       RunExtractCommand},
      {TMode::Delete, 'd', "SUCCESS: Delete Mode Selected", 3, 0, 2, TNames::Required,
       archive::TArchiveAccess::Write, "  Delete File:",
       "    Usage: Kestovar <IMG-FILE> /d <FILENAME>  [ <FILENAME> ... ]", RunDeleteCommand},
      {TMode::List, 'l', "SUCCESS: List Mode Selected", 2, 0, 2, TNames::Optional,
       archive::TArchiveAccess::Read,
       "  List Files:", "    Usage: Kestovar <IMG-FILE> /l [ <NAME> ... ]", RunListCommand},
      {TMode::Create, 'n', "SUCCESS: Create Mode Selected", 2, 0, 2, TNames::Optional,
       archive::TArchiveAccess::Create,
       "  Create Archive:", "    Usage: Kestovar <IMG-FILE> /n [ <FILENAME> ... ]", RunAddCommand},
      {TMode::Rebuild, 'r', "SUCCESS: Rebuild Mode Selected", 2, 0, 2, TNames::None,
       archive::TArchiveAccess::Write, "  Rebuild Archive:", "    Usage: Kestovar <IMG-FILE> /r",
       RunRebuildCommand},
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

const char* CountRefusal(const TModeInfo& mode, std::size_t typed) {
  const bool namesTyped = typed > mode.FirstName;
  if (mode.Names == TNames::Required && !namesTyped)
    return "ERROR: Not Enough Parameters Specified";
  if (mode.Names == TNames::None && namesTyped)
    return "ERROR: Too Many Parameters Specified";
  return nullptr;
}

}  // namespace tool
