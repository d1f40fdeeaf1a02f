// The text decoding that is the same on every platform: byte-order marks, UTF-16 and UTF-8
// are spelled alike everywhere; only what a file without a mark holds is the platform's.
#include <algorithm>
#include <cstdint>

#include "LocalText.h"
#include "NameText.h"

namespace os {

namespace {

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

}  // namespace

TTextLines TextLinesOfFile(std::string_view bytes) {
  TTextLines result;
  std::string decoded;
  std::string_view text = bytes;
  // Whether a byte-order mark said how the text is encoded; without one the lines are the
  // file's bytes, in whatever encoding its writer used.
  bool marked = false;
  const bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
  if (littleEndian || bytes.substr(0, 2) == "\xFE\xFF") {
    if (!Utf16ToUtf8(bytes.substr(2), !littleEndian, decoded)) {
      result.Failure = kNotUtf16;
      return result;
    }
    text = decoded;
    marked = true;
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
    marked = true;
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
    if (ListLinesLoseBlanks()) {
      while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
      while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    }
    if (end > start) {
      const std::string_view line = text.substr(start, end - start);
      // Each line is judged on its own: a line that is not UTF-8 leaves the others as
      // they are.
      result.Lines.push_back(marked ? std::string(line) : TextFromLocalBytes(line));
    }
    start = lineFeed + 1;
  }
  return result;
}

TTextLines TextItemsOfFile(std::string_view bytes, bool storedNames) {
  TTextLines result;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    if (end > start) {
      const std::string_view item = bytes.substr(start, end - start);
      result.Lines.push_back(storedNames ? std::string(item) : TextFromLocalBytes(item));
    }
    start = end + 1;
  }
  return result;
}

std::u32string CharactersOfText(std::string_view text) {
  std::u32string characters;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool whole = i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    characters += whole ? c : lead;
    i += whole ? length : 1;
  }
  return characters;
}

}  // namespace os
