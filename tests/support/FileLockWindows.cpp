/*
 * The lock is an open handle: its share mode decides what other opens are allowed, from the
 * constructor until the destructor closes it.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdexcept>

#include "FileLock.h"

namespace os {

TFileLock::TFileLock(const std::string& path, TKind kind) {
  // A length of -1 includes the terminating null in n; the fallback of 1 keeps the string
  // non-empty when conversion fails.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], n);
  const HANDLE file =
      ::CreateFileW(wide.c_str(), GENERIC_READ, kind == TKind::Shared ? FILE_SHARE_READ : 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // An open refused because another handle holds the file ends here too, with the same message as
  // a missing file.
  if (file == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot open " + path);
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

TFileLock::~TFileLock() {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace os
