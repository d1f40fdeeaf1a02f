// Win32 implementation of the operating-system layer. Paths and arguments are bytes in the
// ANSI code page and go to the "A" functions unchanged.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <random>

#include "Os.h"

namespace os {
namespace {

// Error numbers of our own for standard-output failures that Win32 has no number for; they
// are negative so that they never meet a real Win32 error.
constexpr int kNoStandardOutput = -105;  // "I/O error 105"
constexpr int kShortWrite = -101;        // "Disk full"

// ReadFile and WriteFile take a 32-bit count; larger requests go through in pieces.
constexpr std::size_t kMaxPiece = 1u << 30;

HANDLE ToHandle(THandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

int LastError() {
  DWORD error = ::GetLastError();
  return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

bool Seek(HANDLE handle, std::int64_t position) {
  LARGE_INTEGER distance;
  distance.QuadPart = position;
  return ::SetFilePointerEx(handle, distance, nullptr, FILE_BEGIN) != 0;
}

// Lead bytes are those of the ANSI code page, the one every path and argument is in.
bool IsLeadByte(char c) {
  return ::IsDBCSLeadByte(static_cast<BYTE>(c)) != 0;
}

bool IsArgumentBreak(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// One argument from `p` on: blanks and control characters end it unless they stand between
// double quotes; the quotes themselves are removed. Returns the position after it.
const char* NextArgument(const char* p, std::string& argument) {
  argument.clear();
  while (*p != '\0' && IsArgumentBreak(*p))
    ++p;
  bool quoted = false;
  while (*p != '\0' && (quoted || !IsArgumentBreak(*p))) {
    if (*p == '"') {
      quoted = !quoted;
    } else {
      argument += *p;
    }
    ++p;
  }
  return p;
}

HANDLE StandardHandle(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace

int Open(const std::string& path, TAccess access, THandle& handle) {
  handle = kNoHandle;
  DWORD desired = GENERIC_READ | GENERIC_WRITE;
  DWORD share = 0;
  DWORD disposition = OPEN_EXISTING;
  switch (access) {
    case TAccess::OpenExclusive:
      break;
    case TAccess::CreateExclusive:
      disposition = CREATE_ALWAYS;
      break;
    case TAccess::OpenReadShared:
      desired = GENERIC_READ;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    case TAccess::CreateNewFile:
      disposition = CREATE_NEW;
      break;
    case TAccess::OpenWriteShared:
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
  }
  HANDLE file = ::CreateFileA(path.c_str(), desired, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return LastError();
  // Devices such as CON or NUL open like files; only files on a disk are archives or sources.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return ERROR_ACCESS_DENIED;
  }
  handle = reinterpret_cast<THandle>(file);
  return 0;
}

void Close(THandle handle) {
  if (handle != kNoHandle)
    ::CloseHandle(ToHandle(handle));
}

std::int64_t ReadAt(THandle handle, void* buffer, std::size_t count, std::int64_t position,
                    int& error) {
  HANDLE file = ToHandle(handle);
  if (!Seek(file, position)) {
    error = LastError();
    return -1;
  }
  DWORD done = 0;
  DWORD piece = static_cast<DWORD>(count < kMaxPiece ? count : kMaxPiece);
  if (!::ReadFile(file, buffer, piece, &done, nullptr)) {
    error = LastError();
    if (error == ERROR_HANDLE_EOF)
      return 0;
    return -1;
  }
  return done;
}

std::int64_t WriteAt(THandle handle, const void* buffer, std::size_t count, std::int64_t position,
                     int& error) {
  HANDLE file = ToHandle(handle);
  if (!Seek(file, position)) {
    error = LastError();
    return -1;
  }
  DWORD done = 0;
  DWORD piece = static_cast<DWORD>(count < kMaxPiece ? count : kMaxPiece);
  if (!::WriteFile(file, buffer, piece, &done, nullptr)) {
    error = LastError();
    return -1;
  }
  return done;
}

int GetSize(THandle handle, std::int64_t& size) {
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(ToHandle(handle), &length))
    return LastError();
  size = length.QuadPart;
  return 0;
}

int SetSize(THandle handle, std::int64_t size) {
  HANDLE file = ToHandle(handle);
  if (!Seek(file, size) || !::SetEndOfFile(file))
    return LastError();
  return 0;
}

std::int64_t CopyRange(THandle, std::int64_t, THandle, std::int64_t, std::size_t) {
  return -1;  // no kernel-side copy between two open handles: the caller copies
}

bool IsFile(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file system already matches names without regard to letter case, so the derived
// path itself finds the file when one exists.
std::string FindIgnoringCase(const std::string&) {
  return std::string();
}

int CreateTemporaryFile(const std::string& directory, THandle& handle, std::string& path) {
  static std::mt19937_64 random{std::random_device{}() ^
                                static_cast<std::uint64_t>(::GetCurrentProcessId())};
  static const char kDigits[] = "0123456789abcdef";
  int error = ERROR_FILE_EXISTS;
  for (int attempt = 0;
       attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
    std::uint64_t bits = random();
    std::string name = ".kestovar-";
    for (int i = 0; i < 12; ++i, bits >>= 4)
      name += kDigits[bits & 15];
    path = directory + name + ".tmp";
    error = Open(path, TAccess::CreateNewFile, handle);
  }
  return error;
}

int RenameReplacing(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : LastError();
}

void RemoveFile(const std::string& path) {
  ::DeleteFileA(path.c_str());
}

int IdentityOf(THandle handle, TFileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(ToHandle(handle), &info))
    return LastError();
  identity.Volume = info.dwVolumeSerialNumber;
  identity.File = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return 0;
}

int InspectTarget(const std::string& path, TTargetFacts& facts) {
  facts = TTargetFacts();
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int error = LastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
  }
  facts.Exists = true;
  facts.IsRegular = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  facts.ReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.Writable = !facts.ReadOnly;
  // No access asked, only the file's identity: this open succeeds even on a file that
  // somebody holds with no sharing, such as the archive's own pair.
  HANDLE file =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  const int error = known ? 0 : LastError();
  ::CloseHandle(file);
  if (!known)
    return error;
  facts.LinkCount = info.nNumberOfLinks;
  facts.Identity.Volume = info.dwVolumeSerialNumber;
  facts.Identity.File = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  facts.RealPath = path;
  const std::size_t last = FindLastOf(path, "\\:");
  facts.RealDirectory = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  return 0;
}

// Windows keeps access rights in the folder's inherited list; what a replaced file carries
// of its own are its attributes (hidden, system, archive).
void CopyAccessRights(const std::string& original, THandle handle) {
  const DWORD attributes = ::GetFileAttributesA(original.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return;
  FILE_BASIC_INFO info = {};
  info.FileAttributes = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (info.FileAttributes == 0)
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  ::SetFileInformationByHandle(ToHandle(handle), FileBasicInfo, &info, sizeof info);
}

const char* PathSeparators() {
  return "\\:";
}

char DirectorySeparator() {
  return '\\';
}

std::size_t FindLastOf(const std::string& path, const char* set) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (std::strchr(set, path[i]) != nullptr && path[i] != '\0')
      last = i;
    // The second byte of a double-byte character is never a separator, whatever its value.
    if (IsLeadByte(path[i]) && i + 1 < path.size())
      ++i;
  }
  return last;
}

void PrepareProcess() {
  // A missing floppy or a failing drive must give an error number, never a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
}

// The C runtime's argv would treat backslashes before quotes as escapes and expand
// wildcards; the command line is split here instead.
TArgumentList ProgramArguments(int, char**) {
  TArgumentList arguments;
  const char* p = ::GetCommandLineA();
  std::string argument;
  p = NextArgument(p, argument);  // the program's own name
  while (*p != '\0') {
    p = NextArgument(p, argument);
    if (!argument.empty())
      arguments.push_back(argument);
  }
  return arguments;
}

std::string ProgramName(const char*) {
  char buffer[MAX_PATH + 1];
  DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string path(buffer, n < sizeof buffer ? n : 0);
  std::size_t last = FindLastOf(path, "\\:");
  return last == std::string::npos ? path : path.substr(last + 1);
}

bool StdoutIsConsole() {
  HANDLE handle = StandardHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return handle != nullptr && ::GetFileType(handle) == FILE_TYPE_CHAR &&
         ::GetConsoleMode(handle, &mode) != 0;
}

// WriteFile takes the bytes as they are: a CR LF stays a CR LF.
int WriteStdout(const char* data, std::size_t count) {
  HANDLE handle = StandardHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr)
    return kNoStandardOutput;
  while (count > 0) {
    DWORD piece = static_cast<DWORD>(count < kMaxPiece ? count : kMaxPiece);
    DWORD done = 0;
    if (!::WriteFile(handle, data, piece, &done, nullptr))
      return LastError();
    if (done < piece)
      return kShortWrite;
    data += done;
    count -= done;
  }
  return 0;
}

void WriteStderr(const std::string& text) {
  HANDLE handle = StandardHandle(STD_ERROR_HANDLE);
  if (handle == nullptr)
    return;
  // ANSI to the OEM code page, by way of UTF-16; a text that does not convert goes out as it is.
  std::string converted = text;
  int wide =
      ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide > 0) {
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &utf16[0], wide);
    int bytes =
        ::WideCharToMultiByte(CP_OEMCP, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
      converted.assign(static_cast<std::size_t>(bytes), '\0');
      ::WideCharToMultiByte(CP_OEMCP, 0, utf16.data(), wide, &converted[0], bytes, nullptr,
                            nullptr);
    }
  }
  const char* data = converted.data();
  std::size_t count = converted.size();
  while (count > 0) {
    DWORD done = 0;
    if (!::WriteFile(handle, data, static_cast<DWORD>(count), &done, nullptr) || done == 0) {
      return;
    }
    data += done;
    count -= done;
  }
}

std::string OutputErrorMessage(int error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return "File not found";
    case ERROR_PATH_NOT_FOUND:
      return "Invalid filename";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_ACCESS_DENIED:
      return "File access denied";
    case kShortWrite:
      return "Disk full";
    case kNoStandardOutput:
      return "I/O error 105";
    default:
      return "I/O error " + std::to_string(error);
  }
}

std::string ErrorText(int error) {
  char* text = nullptr;
  DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n > 0 && text != nullptr ? std::string(text, n) : std::string();
  if (text != nullptr)
    ::LocalFree(text);
  while (!message.empty() && IsArgumentBreak(message.back()))
    message.pop_back();
  return message.empty() ? "System error " + std::to_string(error) : message;
}

}  // namespace os
