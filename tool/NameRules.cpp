#include "NameRules.h"

#include "Os.h"

namespace {

char FoldAsciiLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Codes 0 to 32 are trimmed; bytes above 127 are characters like any other.
bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::string_view EntryNameView(const char (&Name)[NameLength]) {
  std::size_t end = 0;
  while (end < NameLength && Name[end] != '\0')
    ++end;
  std::size_t begin = 0;
  while (begin < end && IsTrimmed(Name[begin]))
    ++begin;
  while (end > begin && IsTrimmed(Name[end - 1]))
    --end;
  return std::string_view(Name + begin, end - begin);
}

std::string EntryNameText(const char (&Name)[NameLength]) {
  return std::string(EntryNameView(Name));
}

bool SameName(std::string_view requested, std::string_view entryText) {
  if (requested.size() != entryText.size())
    return false;
  for (std::size_t i = 0; i < requested.size(); ++i) {
    if (FoldAsciiLetter(requested[i]) != FoldAsciiLetter(entryText[i]))
      return false;
  }
  return true;
}

std::string FoldedName(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    c = FoldAsciiLetter(c);
  return folded;
}

std::string FileNamePart(const std::string& path) {
  std::size_t last = os::FindLastOf(path, os::PathSeparators());
  return last == std::string::npos ? path : path.substr(last + 1);
}

std::string DirectoryPathWithSeparator(const std::string& path) {
  const char separator[] = {os::DirectorySeparator(), '\0'};
  if (!path.empty() && os::FindLastOf(path, separator) == path.size() - 1)
    return path;
  return path + separator[0];
}
