// Text on Windows: the tool's own in UTF-8, the system's in UTF-16, stored names and
// redirected output (standard error's too) in the ANSI code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "LineEnd.h"
#include "LocalText.h"
#include "NameText.h"
#include "WindowsText.h"

namespace os {
namespace {

// A plain path may hold MAX_PATH characters; a temporary file beside the DIR file adds a
// suffix, so the long form is taken well before that.
constexpr std::size_t kPlainPathLimit = 200;

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

// `wide` in code page `codePage`, with `?` for what it lacks; `exact` when nothing was
// lost: converting back gives `wide` again, so no best-fit letter stood in either.
std::string ToCodePage(UINT codePage, std::wstring_view wide, bool& exact) {
  exact = true;
  if (wide.empty())
    return std::string();
  const int length = static_cast<int>(wide.size());
  const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && ::GetACP() == CP_UTF8);
  // UTF-8 as the code page takes neither flag nor default character.
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* defaultChar = utf8 ? nullptr : "?";
  BOOL usedDefault = FALSE;
  const int bytes =
      ::WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, defaultChar, nullptr);
  if (bytes <= 0) {
    exact = false;
    return std::string(wide.size(), '?');
  }
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(codePage, flags, wide.data(), length, &text[0], bytes, defaultChar,
                        utf8 ? nullptr : &usedDefault);
  std::wstring back(wide.size() + 1, L'\0');
  const int backLength = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), bytes,
                                               &back[0], static_cast<int>(back.size()));
  exact = !usedDefault && backLength == length && back.compare(0, wide.size(), wide) == 0;
  return text;
}

std::wstring FromCodePage(UINT codePage, std::string_view text) {
  if (text.empty())
    return std::wstring();
  const int length = static_cast<int>(text.size());
  const int n = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    ::MultiByteToWideChar(codePage, 0, text.data(), length, &wide[0], n);
  return wide;
}

}  // namespace

bool Utf16FromText(std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty())
    return true;
  const int length = static_cast<int>(text.size());
  const bool valid =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0) > 0;
  wide = FromCodePage(CP_UTF8, text);
  return valid;
}

std::wstring Utf16FromText(std::string_view text) {
  std::wstring wide;
  Utf16FromText(text, wide);
  return wide;
}

bool TextFromUtf16(std::wstring_view wide, std::string& text) {
  text.clear();
  if (wide.empty())
    return true;
  const int length = static_cast<int>(wide.size());
  const bool valid = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length,
                                           nullptr, 0, nullptr, nullptr) > 0;
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  text.assign(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &text[0], n, nullptr, nullptr);
  return valid;
}

std::string TextFromUtf16(std::wstring_view wide) {
  std::string text;
  TextFromUtf16(wide, text);
  return text;
}

std::wstring SystemPath(const std::string& path) {
  std::wstring wide = Utf16FromText(path);
  if (wide.size() < kPlainPathLimit || wide.compare(0, 4, L"\\\\?\\") == 0)
    return wide;
  // The long form takes a full path with backslashes only: GetFullPathNameW makes one,
  // resolving `.`, `..` and `/` as the plain form would have.
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0)
    return wide;
  std::wstring full(needed, L'\0');
  const DWORD n = ::GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
  if (n == 0 || n >= needed)
    return wide;
  full.resize(n);
  if (full.compare(0, 2, L"\\\\") == 0)
    return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

bool NameFromText(std::string_view text, std::string& name) {
  if (IsAscii(text)) {
    name.assign(text);
    return true;
  }
  std::wstring wide;
  const bool valid = Utf16FromText(text, wide);
  bool exact = false;
  name = ToCodePage(CP_ACP, wide, exact);
  return valid && exact;
}

// A stored name in UTF-16. Bytes the code page has no character for (a lead byte of a
// double-byte code page before a byte that cannot follow it, or at the end) show as `?`, a
// byte at a time, as a line shows a character the code page lacks. Converted whole, such a
// pair became one stand-in character and took the `.` after it along: the name read as
// another name.
std::wstring WideFromName(std::string_view name) {
  const auto converts = [](std::string_view bytes) {
    return ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                 static_cast<int>(bytes.size()), nullptr, 0) > 0;
  };
  if (converts(name))
    return FromCodePage(CP_ACP, name);
  const TLeadBytes* leads = DoubleByteLeadBytes();
  std::wstring wide;
  for (std::size_t i = 0; i < name.size();) {
    const bool lead = leads != nullptr && leads->Lead[static_cast<unsigned char>(name[i])];
    const std::string_view character = name.substr(i, lead ? 2 : 1);
    if ((!lead || character.size() == 2) && converts(character)) {
      wide += FromCodePage(CP_ACP, character);
      i += character.size();
    } else {
      wide += L'?';
      ++i;
    }
  }
  return wide;
}

std::string_view TextFromName(std::string_view name, std::string& scratch) {
  if (IsAscii(name))
    return name;
  scratch = TextFromUtf16(WideFromName(name));
  return scratch;
}

const TLeadBytes* DoubleByteLeadBytes() {
  static const TLeadBytes* const leads = []() -> const TLeadBytes* {
    CPINFO info;
    if (!::GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 2)
      return nullptr;
    static TLeadBytes table;
    // Ranges of lead bytes, first and last, up to a pair of zero bytes.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
      for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte)
        table.Lead[byte] = true;
    }
    return &table;
  }();
  return leads;
}

std::string TextFromLocalBytes(std::string_view bytes) {
  std::wstring wide;
  if (IsAscii(bytes) || Utf16FromText(bytes, wide))
    return std::string(bytes);
  return TextFromUtf16(FromCodePage(CP_ACP, bytes));
}

const char* LineEnd() {
  return "\r\n";
}

std::string_view StdoutBytes(std::string_view line, bool console, std::string& scratch) {
  if (console || IsAscii(line))
    return line;
  bool exact = false;
  scratch = ToCodePage(CP_ACP, Utf16FromText(line), exact);
  return scratch;
}

bool ListLinesLoseBlanks() {
  return true;
}

}  // namespace os
