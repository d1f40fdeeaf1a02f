#include "FileNames.h"

#include "PathRules.h"

std::size_t FileNamePartStart(const std::string& path) {
  const std::size_t last = os::FindLastOf(path, os::PathSeparators());
  return last == std::string::npos ? 0 : last + 1;
}

std::string FileNamePart(const std::string& path) {
  return path.substr(FileNamePartStart(path));
}

std::string DirectoryPathWithSeparator(const std::string& path) {
  if (!path.empty() && os::FindLastOf(path, os::FolderSeparators()) == path.size() - 1)
    return path;
  return path + os::DirectorySeparator();
}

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
  if (name.empty() || name == "." || name == "..")
    return false;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 32 || byte == 127)
      return false;
  }
  return !os::IsSpecialFileName(name);
}
