// The parts of a path argument that the commands use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tool {

// The part of a path after its last separator; the whole path when it has none.
std::string FileNamePart(const std::string& path);
// Where that part starts in `path`.
std::size_t FileNamePartStart(const std::string& path);

// A typed name's file-name part as the file it is extracted to: without the blanks and
// control characters at either end, which a name copied from a listing or a script may
// carry (a CR from a CR LF line end) and which no user means as part of a file name.
std::string_view TrimmedFileName(std::string_view name);
// Whether `name` makes a plain file inside a folder on this platform: not empty, `.` or
// `..`, no separator, and no name the platform turns into something else (a device).
bool IsPlainFileName(std::string_view name);

// Whether a name the archive chose (an entry's name text) may become a file in the target
// folder: not empty, `.` or `..`, no separator of either platform (`/`, `\`, `:`), no
// control character, and a plain file name on this platform (os::IsSpecialFileName).
// A name the user typed needs only IsPlainFileName once trimmed: the user chose it.
bool IsSafeFileName(const std::string& name);
// Why the tool must not store an entry under `name`, as text (what extraction reads), or
// nullptr when it may: a name holding `*` or `?`, which no pattern could name alone, or one
// that extraction would refuse on either platform (IsSafeFileName with Windows' rules on
// every platform, and the names of the tool's own files), so that an archive made on one
// platform extracts whole on both.
const char* StoredNameRefusal(std::string_view name);

// Why an entry may not take the name `name`, its bytes as stored, which read as `text`, or
// nullptr when it may. A stored name is cut to 24 bytes and read back trimmed: a name that
// would come back as another is refused, or two long names that share their start would
// replace each other. And what is stored must be named alone by a pattern and extracted
// on either platform (StoredNameRefusal), whichever platform stores it.
const char* NewEntryNameRefusal(const std::string& name, std::string_view text);

// A directory path with the platform's separator appended unless it already ends in one.
std::string DirectoryPathWithSeparator(const std::string& path);

}  // namespace tool
