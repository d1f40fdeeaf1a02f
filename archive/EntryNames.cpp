#include "EntryNames.h"

#include <cstring>

namespace {

char FoldAsciiLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back()))
    text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view EntryNameView(const char (&Name)[NameLength]) {
  const void* zero = std::memchr(Name, '\0', NameLength);
  const std::size_t end = zero != nullptr
                              ? static_cast<std::size_t>(static_cast<const char*>(zero) - Name)
                              : NameLength;
  return Trimmed(std::string_view(Name, end));
}

std::string EntryNameText(const char (&Name)[NameLength]) {
  return std::string(EntryNameView(Name));
}

std::string_view StoredNameText(std::string_view requested) {
  return Trimmed(requested.substr(0, NameLength));
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i]))
      return false;
  }
  return true;
}

void FoldName(std::string& text) {
  for (char& c : text)
    c = FoldAsciiLetter(c);
}

std::string FoldedName(std::string_view text) {
  std::string folded(text);
  FoldName(folded);
  return folded;
}
