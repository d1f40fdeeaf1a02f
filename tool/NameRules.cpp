/*
 * Settles which text a name field or a requested name stands for, when two texts are the same
 * name, and where a path splits. EntryNameView and StoredNameText trim both sides alike, SameName
 * compares the results, and TNameMatcher reaches the same answer from raw fields by masked words
 * first. FoldAsciiLetter and FoldedWord must fold the same bytes, because SameName uses one for
 * its tail and the other for whole words.
 */
#include "NameRules.h"

#include <cstring>

#include "Os.h"

namespace {

char FoldAsciiLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Codes 0 to 32 are trimmed; bytes above 127 are characters like any other.
bool IsTrimmed(char c) {
  // Without the cast, a byte above 127 would be negative where char is signed, and would be
  // trimmed.
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

// The view points into the field, so it must not outlive it.
std::string_view EntryNameView(const char (&Name)[NameLength]) {
  // The first zero byte, found a word at a time: lookups over a whole table ask this of
  // every field.
  std::size_t end = NameLength;
  for (std::size_t w = 0; w < NameLength; w += 8) {
    std::uint64_t word;
    std::memcpy(&word, Name + w, 8);
    // Non-zero exactly when some byte of the word is zero, in either byte order; the loop below
    // then finds the first one and cannot run past this word.
    if (((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0) {
      end = w;
      while (Name[end] != '\0')
        ++end;
      break;
    }
  }
  std::size_t begin = 0;
  while (begin < end && IsTrimmed(Name[begin]))
    ++begin;
  while (end > begin && IsTrimmed(Name[end - 1]))
    --end;
  return std::string_view(Name + begin, end - begin);
}

std::string_view StoredNameText(std::string_view requested) {
  // The cut comes before the trim, as the blanks take up room too: two blanks and 24 letters leave
  // 22 letters.
  requested = requested.substr(0, NameLength);
  while (!requested.empty() && IsTrimmed(requested.front()))
    requested.remove_prefix(1);
  while (!requested.empty() && IsTrimmed(requested.back()))
    requested.remove_suffix(1);
  return requested;
}

std::string EntryNameText(const char (&Name)[NameLength]) {
  return std::string(EntryNameView(Name));
}

bool SameName(std::string_view requested, std::string_view entryText) {
  const std::size_t size = requested.size();
  if (size != entryText.size())
    return false;
  // Eight bytes at a time, folded only where they differ: lookups ask this of every
  // candidate.
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, requested.data() + i, 8);
    std::memcpy(&b, entryText.data() + i, 8);
    if (a != b && FoldedWord(a) != FoldedWord(b))
      return false;
  }
  for (; i < size; ++i) {
    const char a = requested[i];
    const char b = entryText[i];
    if (a != b && FoldAsciiLetter(a) != FoldAsciiLetter(b))
      return false;
  }
  return true;
}

TNameMatcher::TNameMatcher(std::string_view requested) : requested_(requested) {
  const std::size_t length = requested.size();
  // The length is tested first because front() and back() need a character, and the arrays below
  // hold NameLength bytes.
  quick_ = length > 0 && length <= NameLength && !IsTrimmed(requested.front()) &&
           !IsTrimmed(requested.back());
  if (!quick_)
    return;
  // Built as bytes and then copied, so the words have the same byte order as those loaded from a
  // field.
  char folded[NameLength] = {};
  char mask[NameLength] = {};
  for (std::size_t i = 0; i < length; ++i) {
    folded[i] = FoldAsciiLetter(requested[i]);
    mask[i] = static_cast<char>(0xFF);
  }
  std::memcpy(folded_, folded, sizeof folded);
  std::memcpy(mask_, mask, sizeof mask);
  firstWordOtherBits_ = mask_[0] & ~kCaseBits;
}

bool TNameMatcher::MatchesFully(const char (&field)[NameLength]) const {
  if (!quick_)
    return SameName(requested_, EntryNameView(field));
  for (std::size_t w = 0; w < kWords; ++w) {
    std::uint64_t word;
    std::memcpy(&word, field + w * 8, 8);
    // Case bits alone do not settle it: 'd' against 'D' folds to equal, but '{' against '['
    // differs in the same bit and stays different.
    const std::uint64_t differing = (word ^ folded_[w]) & mask_[w];
    if (differing != 0 &&
        ((differing & ~kCaseBits) != 0 || ((FoldedWord(word) ^ folded_[w]) & mask_[w]) != 0)) {
      // A leading blank or control byte moves the text; anything else differs.
      const unsigned char head = static_cast<unsigned char>(field[0]);
      return head != 0 && head <= 32 && SameName(requested_, EntryNameView(field));
    }
  }
  // The masked words prove only that the field begins with the name: "ab" gets here for "abc" too,
  // and the length check refuses it.
  return SameName(requested_, EntryNameView(field));
}

std::string FoldedName(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    c = FoldAsciiLetter(c);
  return folded;
}

std::size_t FileNamePartStart(const std::string& path) {
  std::size_t last = os::FindLastOf(path, os::PathSeparators());
  return last == std::string::npos ? 0 : last + 1;
}

std::string FileNamePart(const std::string& path) {
  return path.substr(FileNamePartStart(path));
}

std::string DirectoryPathWithSeparator(const std::string& path) {
  const char separator[] = {os::DirectorySeparator(), '\0'};
  // For an empty path size() - 1 wraps to npos, the same as finding no separator, so emptiness is
  // tested first.
  if (!path.empty() && os::FindLastOf(path, separator) == path.size() - 1)
    return path;
  return path + separator[0];
}
