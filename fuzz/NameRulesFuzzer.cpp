// The name and path rules on arbitrary bytes: each result must have the shape its rule
// promises, whatever the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DirPath.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "Requests.h"

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

// The fuzzer runs on POSIX, where only `/` separates: `\` and `:` are name characters.
bool IsSeparator(char c) {
  return c == '/';
}

bool IsTrimmedByte(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// The lead bytes of Shift-JIS, a double-byte code page.
os::TLeadBytes ShiftJisLeads() {
  os::TLeadBytes leads;
  for (unsigned byte = 0; byte < 256; ++byte)
    leads.Lead[byte] = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return leads;
}

bool HasLeadByte(const os::TLeadBytes& leads, const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [&](char c) { return leads.Lead[static_cast<unsigned char>(c)]; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  char field[archive::NameLength];
  const std::string fieldBytes = input.ConsumeBytesAsString(archive::NameLength);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, fieldBytes.data(), fieldBytes.size());
  const std::string requested = input.ConsumeRandomLengthString(64);
  const std::string path = input.ConsumeRemainingBytesAsString();

  // The name text: at most 24 bytes, no zero byte, no blank or control byte at either end,
  // and a piece of the field as it stands.
  const std::string text = archive::EntryNameText(field);
  Check(text.size() <= archive::NameLength);
  Check(text.find('\0') == std::string::npos);
  if (!text.empty()) {
    Check(static_cast<unsigned char>(text.front()) > 32);
    Check(static_cast<unsigned char>(text.back()) > 32);
    Check(std::string(field, archive::NameLength).find(text) != std::string::npos);
  }
  Check(archive::EntryNameView(field) == text);

  // SameName is equality of the folded texts, reflexive and symmetric.
  Check(archive::SameName(text, text) && archive::SameName(requested, requested));
  Check(archive::SameName(requested, text) == archive::SameName(text, requested));
  Check(archive::SameName(requested, text) ==
        (archive::FoldedName(requested) == archive::FoldedName(text)));

  // A request reads as it would once stored: at most 24 bytes, trimmed, and stored as is
  // it reads back the same.
  const std::string_view stored = archive::StoredNameText(requested);
  Check(stored.size() <= archive::NameLength);
  char storedField[archive::NameLength] = {};
  std::memcpy(storedField, requested.data(),
              std::min(requested.size(), std::size_t{archive::NameLength}));
  Check(requested.find('\0') != std::string::npos || archive::EntryNameView(storedField) == stored);

  // The file-name part is a separator-free tail of the path.
  const std::string part = tool::FileNamePart(path);
  Check(part.size() <= path.size());
  Check(path.compare(path.size() - part.size(), part.size(), part) == 0);
  for (char c : part)
    Check(!IsSeparator(c));
  Check(part.size() == path.size() || IsSeparator(path[path.size() - part.size() - 1]));

  // A pattern matches by bytes without lead bytes, as NameMatchesPattern does; with them,
  // by characters, which differ from bytes only where a lead byte stands. A name with no
  // wildcard is matched by itself, and `*` matches every name.
  static const os::TLeadBytes shiftJis = ShiftJisLeads();
  const bool byBytes = archive::NameMatchesPattern(requested, text);
  Check(archive::TNamePattern(requested, nullptr).Matches(text) == byBytes);
  const bool byCharacters = archive::TNamePattern(requested, &shiftJis).Matches(text);
  Check(HasLeadByte(shiftJis, requested) || HasLeadByte(shiftJis, text) || byCharacters == byBytes);
  Check(archive::IsNamePattern(text) || archive::TNamePattern(text, &shiftJis).Matches(text));
  Check(archive::TNamePattern("*", &shiftJis).Matches(text));

  // What the tool stores is a name that no pattern mistakes and extraction writes.
  if (tool::StoredNameRefusal(text) == nullptr)
    Check(!archive::IsNamePattern(text) && tool::IsSafeFileName(text));
  if (!tool::IsSafeFileName(requested))
    Check(tool::StoredNameRefusal(requested) != nullptr);

  // A typed name becomes a file inside the target folder only as a trimmed, plain name.
  const std::string_view trimmed = tool::TrimmedFileName(part);
  Check(trimmed.empty() || (!IsTrimmedByte(trimmed.front()) && !IsTrimmedByte(trimmed.back())));
  Check(part.find(trimmed) != std::string::npos);
  if (tool::IsPlainFileName(trimmed)) {
    Check(!trimmed.empty() && trimmed != "." && trimmed != "..");
    Check(trimmed.find('/') == std::string_view::npos);
  }

  // A pattern asks with the whole argument, its folder part included; a typed name with its
  // file-name part.
  const std::vector<os::TArgument> arguments = {os::TArgument{path, true}};
  const tool::TRequests asked = tool::RequestedNames(arguments, 0, false);
  const std::vector<tool::TRequest>& requests = asked.Items;
  Check(requests.size() == 1 && requests[0].Exact);
  Check(requests[0].Pattern == archive::IsNamePattern(path));
  // Under --literal the same argument is never a pattern, and asks for itself whole.
  const tool::TRequests literal = tool::RequestedNames(arguments, 0, true);
  Check(literal.Items.size() == 1 && !literal.Items[0].Pattern &&
        literal.Items[0].Shown == std::string_view(path));
  Check(requests[0].Shown ==
        (requests[0].Pattern ? std::string_view(path) : std::string_view(part)));
  // POSIX names are the bytes typed.
  Check(requests[0].Name == requests[0].Shown);

  // The DIR path ends in ".dir" and keeps the IMG path up to its extension.
  const std::string dirPath = archive::DirPathFor(path);
  Check(dirPath.size() >= 4 && dirPath.compare(dirPath.size() - 4, 4, ".dir") == 0);
  const std::string stem = dirPath.substr(0, dirPath.size() - 4);
  Check(path.compare(0, stem.size(), stem) == 0);
  Check(stem.size() == path.size() || path[stem.size()] == '.');

  // A directory path ends in a separator, and only one is ever added.
  const std::string directory = tool::DirectoryPathWithSeparator(path);
  Check(!directory.empty() && IsSeparator(directory.back()));
  Check(directory == path || directory.size() == path.size() + 1);
  return 0;
}
