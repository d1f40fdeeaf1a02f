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
  const char separator[] = {os::DirectorySeparator(), '\0'};
  if (!path.empty() && os::FindLastOf(path, separator) == path.size() - 1)
    return path;
  return path + separator[0];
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
