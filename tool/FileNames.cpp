/*
 * Splits paths at the platform's separators and judges whether a name may become a file.
 * IsPlainFileName and IsSafeFileName follow the running platform's special names, the second after
 * the checks of RefusalOnEveryPlatform, while StoredNameRefusal applies Windows' rules everywhere.
 * Refusals are constant texts, nullptr meaning none, and the first check that fails gives the
 * reason.
 */
#include "FileNames.h"

#include "EntryNames.h"
#include "PathRules.h"
#include "ToolFileNames.h"

namespace tool {

namespace {

// Why `name` is no file name inside a folder on any platform, or nullptr.
const char* RefusalOnEveryPlatform(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return "Name is empty, . or ..";
  for (const char c : name) {
    // Where char is signed, bytes from 128 up would otherwise compare below 32 and be refused as
    // control characters.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':')
      return "Name holds a path separator (/, \\ or :)";
    if (byte < 32 || byte == 127)
      return "Name holds a control character";
  }
  return nullptr;
}

}  // namespace

std::size_t FileNamePartStart(const std::string& path) {
  const std::size_t last = os::FindLastOf(path, os::PathSeparators());
  // `a/b.bin` gives 2; a path that ends in a separator gives its own length, so its name part is
  // empty.
  return last == std::string::npos ? 0 : last + 1;
}

std::string FileNamePart(const std::string& path) {
  return path.substr(FileNamePartStart(path));
}

const char* NewEntryNameRefusal(const std::string& name, std::string_view text) {
  if (archive::StoredNameText(name) != name)
    return name.size() > archive::NameLength
               ? "Name is longer than 24 bytes"
               : "Name begins or ends with a blank or a control character";
  return StoredNameRefusal(text);
}

std::string DirectoryPathWithSeparator(const std::string& path) {
  // For an empty path size() - 1 wraps to npos, the result of a failed search, so without the
  // first test it would come back with no separator.
  if (!path.empty() && os::FindLastOf(path, os::FolderSeparators()) == path.size() - 1)
    return path;
  return path + os::DirectorySeparator();
}

// The result views the caller's characters, which must outlive it.
std::string_view TrimmedFileName(std::string_view name) {
  while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
    name.remove_prefix(1);
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
    name.remove_suffix(1);
  return name;
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         os::FindLastOf(std::string(name), os::PathSeparators()) == std::string::npos &&
         !os::IsSpecialFileName(std::string(name));
}

bool IsSafeFileName(const std::string& name) {
  return RefusalOnEveryPlatform(name) == nullptr && !os::IsSpecialFileName(name);
}

const char* StoredNameRefusal(std::string_view name) {
  if (archive::IsNamePattern(name))
    return "Name holds a wildcard (* or ?)";
  // Refuses an empty name before name.back() below reads its last byte.
  if (const char* refusal = RefusalOnEveryPlatform(name))
    return refusal;
  // Extraction keeps these for the tool's own files, in every folder.
  if (archive::IsToolFileName(name))
    return "Name is kept for the tool's own files";
  // What Windows drops from the end of a file name, and its devices.
  if (name.back() == '.' || name.back() == ' ')
    return "Name ends in a dot or a blank";
  if (os::IsWindowsDeviceName(name))
    return "Name is a Windows device name";
  return nullptr;
}

}  // namespace tool
