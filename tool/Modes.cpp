/*
 * Holds the table that ties a mode's letter to its argument positions, accepted options, archive
 * access and command, and judges a command line against it. ModeOf turns an argument into a row;
 * CountRefusal and UnfitOption then test the typed count and the options against that row's
 * fields. The one shared state is the table itself, built on the first call and constant
 * afterwards, so a row pointer stays valid once handed out.
 */
#include "Modes.h"

#include "Commands.h"

namespace tool {

namespace {

constexpr TOptionSet kLists = OptionBit(TOption::Null) | OptionBit(TOption::Literal);
constexpr TOptionSet kEveryRun = OptionBit(TOption::Wait);
// Rebuild and undo write as well but take no AllOrNothing, so their rows start from kEveryRun
// instead.
constexpr TOptionSet kWriting =
    kEveryRun | OptionBit(TOption::DryRun) | OptionBit(TOption::AllOrNothing);
// ReadsFiles tests for As, so putting it in another mode's set would also make that mode's
// arguments count as file paths.
constexpr TOptionSet kAdding = kWriting | kLists | OptionBit(TOption::As);

}  // namespace

// Rows are filled by position and must follow the field order of TModeInfo. The three numbers are
// MinArguments, Folder and FirstName: extract's 3, 2, 3 puts the folder at position 2, after the
// IMG path (0) and the mode (1), and the first name at 3.
const std::vector<TModeInfo>& Modes() {
  // A new archive gets its files as an add puts them in, so create runs the add command.
  static const std::vector<TModeInfo> modes = {
      {TMode::Add, 'a', "SUCCESS: Add Mode Selected", 3, 0, 2, TNames::Required,
       archive::TArchiveAccess::Write, kAdding, "  Add File:",
       "    Usage: Kestovar <IMG-FILE> /a <FILENAME> [ <FILENAME> ... ]", RunAddCommand},
      // The folder alone is enough to open the archive; the missing names are reported then.
      {TMode::Extract, 'x', "SUCCESS: Extract Mode Selected", 3, 2, 3, TNames::Required,
       archive::TArchiveAccess::Read,
       kEveryRun | kLists | OptionBit(TOption::Keep) | OptionBit(TOption::DryRun),
       "  Extract File:",
       "    Usage: Kestovar <IMG-FILE> /x <EXTRACT-DIR> <FILENAME>  [ <FILENAME> ... ]",
       RunExtractCommand},
      {TMode::Delete, 'd', "SUCCESS: Delete Mode Selected", 3, 0, 2, TNames::Required,
       archive::TArchiveAccess::Write, kWriting | kLists, "  Delete File:",
       "    Usage: Kestovar <IMG-FILE> /d <FILENAME>  [ <FILENAME> ... ]", RunDeleteCommand},
      {TMode::List, 'l', "SUCCESS: List Mode Selected", 2, 0, 2, TNames::Optional,
       archive::TArchiveAccess::Read, kEveryRun | kLists | OptionBit(TOption::Names),
       "  List Files:", "    Usage: Kestovar <IMG-FILE> /l [ <NAME> ... ]", RunListCommand},
      {TMode::Create, 'n', "SUCCESS: Create Mode Selected", 2, 0, 2, TNames::Optional,
       archive::TArchiveAccess::Create, kAdding,
       "  Create Archive:", "    Usage: Kestovar <IMG-FILE> /n [ <FILENAME> ... ]", RunAddCommand},
      {TMode::Rebuild, 'r', "SUCCESS: Rebuild Mode Selected", 2, 0, 2, TNames::None,
       archive::TArchiveAccess::Write, kEveryRun | OptionBit(TOption::DryRun),
       "  Rebuild Archive:", "    Usage: Kestovar <IMG-FILE> /r", RunRebuildCommand},
      // The names come in pairs; an odd number is refused by the command, once lists are read.
      {TMode::Rename, 'm', "SUCCESS: Rename Mode Selected", 3, 0, 2, TNames::Required,
       archive::TArchiveAccess::Write, kWriting | OptionBit(TOption::Null), "  Rename Entry:",
       "    Usage: Kestovar <IMG-FILE> /m <OLD-NAME> <NEW-NAME> [ <OLD-NAME> <NEW-NAME> ... ]",
       RunRenameCommand},
      {TMode::Test, 't', "SUCCESS: Test Mode Selected", 2, 0, 2, TNames::None,
       archive::TArchiveAccess::Read, kEveryRun,
       "  Test Archive:", "    Usage: Kestovar <IMG-FILE> /t", RunTestCommand},
      // The folder alone compares every entry.
      {TMode::Compare, 'c', "SUCCESS: Compare Mode Selected", 3, 2, 3, TNames::Optional,
       archive::TArchiveAccess::Read, kEveryRun | kLists, "  Compare With Folder:",
       "    Usage: Kestovar <IMG-FILE> /c <FOLDER> [ <NAME> ... ]", RunCompareCommand},
      // Of add, delete and rename, one level back.
      {TMode::Undo, 'u', "SUCCESS: Undo Mode Selected", 2, 0, 2, TNames::None,
       archive::TArchiveAccess::Write, kEveryRun | OptionBit(TOption::DryRun),
       "  Undo Last Change:", "    Usage: Kestovar <IMG-FILE> /u", RunUndoCommand},
  };
  return modes;
}

const TModeInfo* ModeOf(const std::string& argument) {
  // The size test comes first so that both characters exist when they are read; "/" and "/add"
  // select nothing.
  if (argument.size() != 2 || (argument[0] != '/' && argument[0] != '-'))
    return nullptr;
  char letter = argument[1];
  // The rows hold lower-case letters, so "-X" is looked up as 'x'. A row with an upper-case letter
  // could not be reached.
  if (letter >= 'A' && letter <= 'Z')
    letter = static_cast<char>(letter - 'A' + 'a');
  // The first row with the letter wins, so two rows must not share one.
  for (const TModeInfo& mode : Modes()) {
    if (mode.Letter == letter)
      return &mode;
  }
  return nullptr;
}

const char* CountRefusal(const TModeInfo& mode, std::size_t typed) {
  // `typed` is a count and FirstName a position from 0, so a name is there only when the count is
  // greater: for extract, three arguments end at the folder and a fourth is a name.
  const bool namesTyped = typed > mode.FirstName;
  if (mode.Names == TNames::Required && !namesTyped)
    return "ERROR: Not Enough Parameters Specified";
  if (mode.Names == TNames::None && namesTyped)
    return "ERROR: Too Many Parameters Specified";
  return nullptr;
}

const TOptionInfo* UnfitOption(const TModeInfo& mode, const TOptions& options) {
  // With several unfit options, the order of Options() decides which one is returned.
  for (const TOptionInfo& info : Options()) {
    if (options.Has(info.Id) && (mode.Takes & OptionBit(info.Id)) == 0)
      return &info;
  }
  return nullptr;
}

}  // namespace tool
