// The conversions the Windows implementation makes between the tool's text (UTF-8), the
// system's (UTF-16) and the code pages. Only the Windows sources include this.
#pragma once

#include <string>
#include <string_view>

namespace os {

// UTF-8 to UTF-16. False, with U+FFFD in its place, where the text is not valid UTF-8.
bool Utf16FromText(std::string_view text, std::wstring& wide);
std::wstring Utf16FromText(std::string_view text);
// UTF-16 to UTF-8. False, with U+FFFD in its place, for an unpaired surrogate.
bool TextFromUtf16(std::wstring_view wide, std::string& text);
std::string TextFromUtf16(std::wstring_view wide);
// A path as the "W" functions take it: past the length the system allows a plain path, the
// full path in the `\\?\` form, which has no such limit.
std::wstring SystemPath(const std::string& path);

}  // namespace os
