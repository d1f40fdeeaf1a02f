// Which entry goes to which file of a target folder, as extraction writes them and a
// comparison with a folder reads them back, and the names no file of an entry may take.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Requests.h"

namespace tool {

// An entry, the name of its file in the target folder and the name the line shows.
using TTargetVisit = std::function<void(const archive::TArchiveEntry& entry,
                                        const std::string& fileName, const std::string& shown)>;

// Accepts the command's arguments and, when the folder argument is a folder (else
// "ERROR: Cannot Find Directory: " and the path with a separator at its end), calls `visit`
// for each file the name arguments lead to in it, in order; every entry's name counts as a
// pattern's match when no name was typed. A typed name leads to the last entry of that
// name, under its trimmed file-name part; a pattern, to the last entry of each name it
// matches (names that fold alike are one), in the order each name first appears, under the
// entry's name text. Names that lead to no entry or to no file are reported here:
// "ERROR: Not Found In Archive: ", "ERROR: Unsafe Name In Archive: " for a name text that
// could become anything but a plain file in the folder, and `refusedLine` (such as
// "ERROR: Cannot Extract File: ") with the reason for a typed name that leaves no plain file
// name or for a name the tool keeps for itself.
void ForEachTarget(TCommandContext& context, const std::string& refusedLine,
                   const TTargetVisit& visit);

// Why no entry's file may take the name `fileName` in a target folder, or nullptr: a name
// of the tool's own files anywhere, and in the pair's own folder (`pairFolder`) every name
// the pair's lookup could take for its IMG or DIR file (`imgName`, `dirName`), which the
// lookup finds in any ASCII letter case. A file planted there would be read as the pair.
const char* KeptNameReason(const std::string& fileName, bool pairFolder, const std::string& imgName,
                           const std::string& dirName);

// Whether `directory` is the folder the pair was opened in, however either is spelled. A
// folder whose identity cannot be had counts as that folder: that refuses a few names more.
bool IsPairFolder(os::TSystem& system, const std::string& directory, const std::string& imgPath);

// The positions in `matches` (in table order) of the last entry of each name (names that
// fold alike are one), in the order in which each name first appears.
std::vector<std::size_t> LastOfEachName(const std::vector<archive::TArchiveEntry>& matches);

// Tells the progress line what a run that goes through targets has ahead of it: for each
// request that found entries, the last of a typed name or the last of each name a pattern
// matched, and their bytes.
void BeginTargetsProgress(TCommandContext& context, const std::vector<TRequest>& requested,
                          const std::vector<std::vector<archive::TArchiveEntry>>& found);

}  // namespace tool
