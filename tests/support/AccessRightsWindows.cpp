/*
 * Converts the path to UTF-16 and changes one attribute bit, keeping the file's other attributes.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "AccessRights.h"

namespace os {

bool SetReadOnly(const std::string& path, bool readOnly) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  // The count n includes the closing zero, as the length was given as -1. A failed conversion
  // leaves an empty path, which the attribute lookup refuses.
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], n);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return true;
  const DWORD wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  return ::SetFileAttributesW(wide.c_str(), wanted) != 0;
}

}  // namespace os
