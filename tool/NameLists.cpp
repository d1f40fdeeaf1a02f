#include "NameLists.h"

#include "NameText.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

namespace tool {

namespace {

// A list is read in pieces this large: a list of 100,000 names takes one or two reads.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

constexpr const char* kNotUtf16 = "Not valid UTF-16";
// No argument a command line hands over holds a zero byte, and a path that held one would
// lead the system to another file than the line shows. A UTF-16 file without its
// byte-order mark reads as this too.
constexpr const char* kZeroByte = "Holds a zero byte";

void AppendUtf8(std::string& text, std::uint32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 code units (after the byte-order mark) as UTF-8; false for an odd length or a
// surrogate without its partner, which no text PowerShell writes holds.
bool Utf16ToUtf8(std::string_view units, bool bigEndian, std::string& text) {
  if (units.size() % 2 != 0)
    return false;
  const auto unitAt = [&](std::size_t i) {
    const auto first = static_cast<std::uint32_t>(static_cast<unsigned char>(units[i]));
    const auto second = static_cast<std::uint32_t>(static_cast<unsigned char>(units[i + 1]));
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); i += 2) {
    std::uint32_t c = unitAt(i);
    if (c >= 0xDC00 && c <= 0xDFFF)
      return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 2 >= units.size())
        return false;
      const std::uint32_t low = unitAt(i + 2);
      if (low < 0xDC00 || low > 0xDFFF)
        return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(text, c);
  }
  return true;
}

// Reads the file at `path` whole into `bytes`. It is read to its end, not to the size it
// had when opened, so a list that grows meanwhile is not cut.
std::optional<TFailureCause> ReadListFile(os::TSystem& system, const std::string& path,
                                          std::string& bytes) {
  os::THandle handle = os::kNoHandle;
  os::TStatus status = system.Open(path, os::TAccess::OpenReadShared, handle);
  if (!status.Ok())
    return TFailureCause{path, status.Message()};
  std::int64_t size = 0;
  status = system.GetSize(handle, size);
  std::size_t used = 0;
  try {
    // One byte more than the size: the read that reaches the end then falls short, which
    // tells the end without another read.
    bytes.resize(status.Ok() ? static_cast<std::size_t>(size) + 1 : 0);
    while (status.Ok()) {
      if (used == bytes.size())
        bytes.resize(2 * bytes.size());
      const std::size_t piece = std::min(kReadPiece, bytes.size() - used);
      std::size_t done = 0;
      status = system.ReadAt(handle, &bytes[used], piece, static_cast<std::int64_t>(used), done);
      used += done;
      if (done < piece)
        break;
    }
  } catch (const std::bad_alloc&) {
    system.Close(handle);
    return TFailureCause{path, "Out of memory"};
  }
  system.Close(handle);
  if (!status.Ok())
    return TFailureCause{path, status.Message()};
  bytes.resize(used);
  return std::nullopt;
}

}  // namespace

TNameListLines DecodeNameList(std::string_view bytes) {
  TNameListLines result;
  std::string decoded;
  std::string_view text = bytes;
  const bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
  if (littleEndian || bytes.substr(0, 2) == "\xFE\xFF") {
    if (!Utf16ToUtf8(bytes.substr(2), !littleEndian, decoded)) {
      result.Failure = kNotUtf16;
      return result;
    }
    text = decoded;
    result.Marked = true;
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
    result.Marked = true;
  }
  if (text.find('\0') != std::string_view::npos) {
    result.Failure = kZeroByte;
    return result;
  }
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lineFeed = std::min(text.find('\n', start), text.size());
    std::size_t end = lineFeed;
    // Only the CR of a CR LF ends a line; any other CR is part of the line.
    if (lineFeed < text.size() && end > start && text[end - 1] == '\r')
      --end;
    if (end > start)
      result.Lines.emplace_back(text.substr(start, end - start));
    start = lineFeed + 1;
  }
  return result;
}

bool IsNameList(const os::TArgument& argument) {
  return !argument.Text.empty() && argument.Text[0] == '@';
}

bool HasNameList(const std::vector<os::TArgument>& arguments, std::size_t first) {
  return std::any_of(
      arguments.begin() + static_cast<std::ptrdiff_t>(std::min(first, arguments.size())),
      arguments.end(), IsNameList);
}

std::vector<os::TArgument> ExpandNameLists(os::TSystem& system,
                                           const std::vector<os::TArgument>& arguments,
                                           std::size_t first, TReportOutput& out) {
  const std::size_t kept = std::min(first, arguments.size());
  std::vector<os::TArgument> expanded(arguments.begin(),
                                      arguments.begin() + static_cast<std::ptrdiff_t>(kept));
  for (std::size_t i = kept; i < arguments.size(); ++i) {
    const os::TArgument& argument = arguments[i];
    if (!IsNameList(argument)) {
      expanded.push_back(argument);
      continue;
    }
    const std::string path = argument.Text.substr(1);
    std::optional<TFailureCause> failure;
    std::string bytes;
    if (!argument.Exact)
      failure = TFailureCause{path, kNotWholeText};
    else
      failure = ReadListFile(system, path, bytes);
    TNameListLines list;
    if (!failure) {
      list = DecodeNameList(bytes);
      if (list.Failure != nullptr)
        failure = TFailureCause{path, list.Failure};
    }
    if (failure) {
      out.WriteFailure("ERROR: File Not Found: " + argument.Text, *failure);
      continue;
    }
    for (std::string& line : list.Lines) {
      expanded.push_back(
          os::TArgument{list.Marked ? std::move(line) : os::TextFromLocalBytes(line), true});
    }
  }
  return expanded;
}

}  // namespace tool
