// The system interface on Win32, with the path rules and the start of a process there.
// Paths and arguments are the tool's text, UTF-8, and go to the "W" functions in UTF-16,
// so that any path the file system allows works, a long one included.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

#include "Interrupts.h"
#include "LocalText.h"
#include "PathRules.h"
#include "Process.h"
#include "System.h"
#include "SystemShared.h"
#include "WindowsText.h"

namespace os {
namespace {

// ReadFile and WriteFile take a 32-bit count; larger requests go through in pieces.
constexpr std::size_t kMaxPiece = 1u << 30;

constexpr const char* kStandardInput = "standard input";

// What one ReadFile or WriteFile asks of a standard stream: older versions of Windows fail
// a console's read or write of more than about 64 KiB for want of memory.
constexpr std::size_t kStreamPiece = 32768;

HANDLE ToHandle(THandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

int LastError() {
  const DWORD error = ::GetLastError();
  return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

bool IsArgumentBreak(wchar_t c) {
  return c <= L' ';
}

std::string SystemMessage(int error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      n > 0 && text != nullptr ? TextFromUtf16(std::wstring_view(text, n)) : std::string();
  if (text != nullptr)
    ::LocalFree(text);
  while (!message.empty() && static_cast<unsigned char>(message.back()) <= ' ')
    message.pop_back();
  return message.empty() ? "System error " + std::to_string(error) : message;
}

// What a caller may act on, of what the system's error code says.
TErrorKind KindOf(int error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
      return TErrorKind::NotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return TErrorKind::InUse;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return TErrorKind::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return TErrorKind::DiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return TErrorKind::Exists;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return TErrorKind::Invalid;
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
      return TErrorKind::OutputClosed;
    default:
      return TErrorKind::Other;
  }
}

TStatus Failure(TOperation operation, const std::string& path, int error) {
  // What a held pair gives every other run; the system's words ("Sharing violation" under
  // some versions) do not tell a user that another run holds the file.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    return TStatus(operation, path, "File is in use by another process", error, TErrorKind::InUse);
  return TStatus(operation, path, SystemMessage(error), error, KindOf(error));
}

TFileIdentity IdentityIn(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// What the system tells of the file at `path`, through a handle that asks for no access:
// that open succeeds even on a file somebody holds with no sharing, such as the archive's
// own pair. `flags` may add FILE_FLAG_OPEN_REPARSE_POINT, for the link rather than what it
// leads to. Returns the error, 0 on success.
int DescribeFile(const std::wstring& path, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE file =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return LastError();
  const int error = ::GetFileInformationByHandle(file, &info) ? 0 : LastError();
  ::CloseHandle(file);
  return error;
}

bool Seek(HANDLE handle, std::int64_t position) {
  LARGE_INTEGER distance;
  distance.QuadPart = position;
  return ::SetFilePointerEx(handle, distance, nullptr, FILE_BEGIN) != 0;
}

// One argument from `p` on: blanks and control characters end it unless they stand between
// double quotes; the quotes themselves are removed. Returns the position after it.
const wchar_t* NextArgument(const wchar_t* p, std::wstring& argument) {
  argument.clear();
  while (*p != L'\0' && IsArgumentBreak(*p))
    ++p;
  bool quoted = false;
  while (*p != L'\0' && (quoted || !IsArgumentBreak(*p))) {
    if (*p == L'"')
      quoted = !quoted;
    else
      argument += *p;
    ++p;
  }
  return p;
}

HANDLE StandardHandle(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

class TWindowsSystem : public TSystem {
 public:
  TStatus Open(const std::string& path, TAccess access, THandle& handle) override {
    handle = kNoHandle;
    if (InterruptPending())
      return InterruptedStatus(TOperation::Open, path);
    DWORD desired = GENERIC_READ | GENERIC_WRITE;
    DWORD share = 0;  // an archive's pair is held with no sharing: that is its lock
    DWORD disposition = OPEN_EXISTING;
    switch (access) {
      case TAccess::OpenExclusive:
        break;
      case TAccess::OpenReadLocked:
        // Other readers may share the file; a writer, asking to write, is refused.
        desired = GENERIC_READ;
        share = FILE_SHARE_READ;
        break;
      case TAccess::CreateExclusive:
      case TAccess::CreateNewFile:
        disposition = CREATE_NEW;
        break;
      case TAccess::OpenReadShared:
        desired = GENERIC_READ;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
      case TAccess::OpenWriteShared:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    }
    const TOperation operation = disposition == CREATE_NEW ? TOperation::Create : TOperation::Open;
    HANDLE file = ::CreateFileW(SystemPath(path).c_str(), desired, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return Failure(operation, path, LastError());
    // Devices such as CON or NUL open like files; only files on a disk are archives or sources.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
      ::CloseHandle(file);
      return Failure(operation, path, ERROR_ACCESS_DENIED);
    }
    handle = reinterpret_cast<THandle>(file);
    return TStatus();
  }

  void Close(THandle handle) override {
    if (handle != kNoHandle)
      ::CloseHandle(ToHandle(handle));
  }

  TStatus ReadAt(THandle handle, void* buffer, std::size_t count, std::int64_t position,
                 std::size_t& done) override {
    done = 0;
    HANDLE file = ToHandle(handle);
    if (!Seek(file, position))
      return Failure(TOperation::Read, "", LastError());
    while (done < count) {
      if (InterruptPending())
        return InterruptedStatus(TOperation::Read, "");
      const DWORD piece = static_cast<DWORD>(std::min(count - done, kMaxPiece));
      DWORD n = 0;
      if (!::ReadFile(file, static_cast<char*>(buffer) + done, piece, &n, nullptr)) {
        const int error = LastError();
        if (error == ERROR_HANDLE_EOF)
          break;
        return Failure(TOperation::Read, "", error);
      }
      if (n == 0)
        break;
      done += n;
    }
    return TStatus();
  }

  TStatus WriteAt(THandle handle, const void* buffer, std::size_t count, std::int64_t position,
                  std::size_t& done) override {
    done = 0;
    HANDLE file = ToHandle(handle);
    if (!Seek(file, position))
      return Failure(TOperation::Write, "", LastError());
    while (done < count) {
      if (InterruptPending())
        return InterruptedStatus(TOperation::Write, "");
      const DWORD piece = static_cast<DWORD>(std::min(count - done, kMaxPiece));
      DWORD n = 0;
      if (!::WriteFile(file, static_cast<const char*>(buffer) + done, piece, &n, nullptr))
        return Failure(TOperation::Write, "", LastError());
      if (n == 0)
        return Failure(TOperation::Write, "", ERROR_DISK_FULL);
      done += n;
    }
    return TStatus();
  }

  TStatus GetSize(THandle handle, std::int64_t& size) override {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(ToHandle(handle), &length))
      return Failure(TOperation::ReadLength, "", LastError());
    size = length.QuadPart;
    return TStatus();
  }

  TStatus SetSize(THandle handle, std::int64_t size) override {
    HANDLE file = ToHandle(handle);
    if (!Seek(file, size) || !::SetEndOfFile(file))
      return Failure(TOperation::ChangeLength, "", LastError());
    return TStatus();
  }

  TStatus Sync(THandle handle) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Sync, "");
    if (!::FlushFileBuffers(ToHandle(handle)))
      return Failure(TOperation::Sync, "", LastError());
    return TStatus();
  }

  TStatus Copy(THandle source, std::int64_t sourcePosition, THandle target,
               std::int64_t targetPosition, std::int64_t count, std::int64_t& done) override {
    done = 0;
    return CopyThroughBuffer(*this, source, sourcePosition, target, targetPosition, count, done);
  }

  TStatus IdentityOf(THandle handle, TFileIdentity& identity) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(ToHandle(handle), &info))
      return Failure(TOperation::Identify, "", LastError());
    identity = IdentityIn(info);
    return TStatus();
  }

  bool IsFile(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool IsDirectory(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool Exists(const std::string& path) override {
    return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  TStatus ListFiles(const std::string& directory, std::vector<std::string>& names) override {
    names.clear();
    if (InterruptPending())
      return InterruptedStatus(TOperation::List, directory);
    std::wstring pattern = SystemPath(directory.empty() ? "." : directory);
    if (pattern.empty() || (pattern.back() != L'\\' && pattern.back() != L'/'))
      pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
      return Failure(TOperation::List, directory, LastError());
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        names.push_back(TextFromUtf16(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return TStatus();
  }

  // The file system already matches names without regard to letter case, so the derived
  // path itself finds the file when one exists.
  std::string FindIgnoringCase(const std::string&) override { return std::string(); }

  TStatus InspectTarget(const std::string& path, TTargetFacts& facts) override {
    facts = TTargetFacts();
    const std::wstring name = SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const int error = LastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return TStatus();
      return Failure(TOperation::Inspect, path, error);
    }
    facts.Exists = true;
    // A symbolic link, a junction or any other reparse point: whatever it leads to, the name
    // itself is not that file.
    facts.IsLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.RealPath = path;
    BY_HANDLE_FILE_INFORMATION info;
    if (const int error = DescribeFile(name, FILE_FLAG_OPEN_REPARSE_POINT, info); error != 0)
      return Failure(TOperation::Inspect, path, error);
    facts.OwnIdentity = IdentityIn(info);
    if (facts.IsLink) {
      const int error = DescribeFile(name, 0, info);
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
          error == ERROR_CANT_RESOLVE_FILENAME) {
        facts.Dangling = true;
        return TStatus();
      }
      if (error != 0)
        return Failure(TOperation::Inspect, path, error);
    }
    facts.IsRegular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    facts.ReadOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.Writable = !facts.ReadOnly;
    facts.LinkCount = info.nNumberOfLinks;
    facts.Identity = IdentityIn(info);
    return TStatus();
  }

  // Windows keeps access rights in the folder's inherited list; what a replaced file
  // carries of its own are its attributes (hidden, system, archive).
  void CopyAccessRights(const std::string& original, THandle handle) override {
    const DWORD attributes = ::GetFileAttributesW(SystemPath(original).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return;
    FILE_BASIC_INFO info = {};
    info.FileAttributes =
        attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (info.FileAttributes == 0)
      info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(ToHandle(handle), FileBasicInfo, &info, sizeof info);
  }

  TStatus CreateTemporary(const std::string& directory, THandle& handle,
                          std::string& path) override {
    TStatus status;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path = TemporaryFileName(directory, ::GetCurrentProcessId());
      status = Open(path, TAccess::CreateNewFile, handle);
      if (status.Ok() || status.Kind() != TErrorKind::Exists)
        break;
    }
    return status;
  }

  TStatus ProbeCreate(const std::string& path) override {
    // A create in a folder that is not there, or is no folder, fails with "path not
    // found"; who may make files in a folder is the folder's access list, which only the
    // create itself would try.
    if (::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
      return Failure(TOperation::Create, path, ERROR_FILE_EXISTS);
    const std::size_t last = FindLastOf(path, PathSeparators());
    const std::string folder = last == std::string::npos ? "." : path.substr(0, last + 1);
    const DWORD attributes = ::GetFileAttributesW(SystemPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const int error = LastError();
      return Failure(TOperation::Create, path,
                     error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return Failure(TOperation::Create, path, ERROR_PATH_NOT_FOUND);
    return TStatus();
  }

  TStatus Rename(const std::string& from, const std::string& to) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Replace, to);
    if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Failure(TOperation::Replace, to, LastError());
    return TStatus();
  }

  // Without MOVEFILE_REPLACE_EXISTING the move itself refuses a name that stands,
  // whatever it is and however late it appeared.
  TStatus RenameNew(const std::string& from, const std::string& to) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Replace, to);
    if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_WRITE_THROUGH))
      return Failure(TOperation::Replace, to, LastError());
    return TStatus();
  }

  TStatus CreateFolder(const std::string& path) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::CreateFolder, path);
    if (!::CreateDirectoryW(SystemPath(path).c_str(), nullptr))
      return Failure(TOperation::CreateFolder, path, LastError());
    return TStatus();
  }

  TStatus Link(const std::string& existing, const std::string& link) override {
    if (InterruptPending())
      return InterruptedStatus(TOperation::Create, link);
    if (!::CreateHardLinkW(SystemPath(link).c_str(), SystemPath(existing).c_str(), nullptr))
      return Failure(TOperation::Create, link, LastError());
    return TStatus();
  }

  TStatus Remove(const std::string& path) override {
    if (!::DeleteFileW(SystemPath(path).c_str()))
      return Failure(TOperation::Remove, path, LastError());
    return TStatus();
  }

  // A rename with MOVEFILE_WRITE_THROUGH is on disk when it returns; NTFS has no folder
  // to sync beyond that.
  TStatus SyncFolderOf(const std::string&) override { return TStatus(); }

  // ReadFile on the handle itself: bytes as they come, with no text mode to turn CR LF
  // into LF or to stop at a Ctrl+Z. A pipe whose writer has gone is the input's end.
  TStatus ReadStdin(void* buffer, std::size_t count, std::size_t& done) override {
    done = 0;
    if (InterruptPending())
      return InterruptedStatus(TOperation::Read, kStandardInput);
    HANDLE handle = StandardHandle(STD_INPUT_HANDLE);
    if (handle == nullptr)
      return Failure(TOperation::Read, kStandardInput, ERROR_INVALID_HANDLE);
    DWORD n = 0;
    if (!::ReadFile(handle, buffer, static_cast<DWORD>(std::min(count, kStreamPiece)), &n,
                    nullptr)) {
      const int error = LastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return TStatus();
      return Failure(TOperation::Read, kStandardInput, error);
    }
    done = n;
    return TStatus();
  }

  // Asked once: standard output stays what it was at the start, and a redirected run
  // writes a buffer every 128 bytes.
  bool StdoutIsConsole() override {
    if (stdoutIsConsole_ < 0)
      stdoutIsConsole_ = IsConsole(StandardHandle(STD_OUTPUT_HANDLE)) ? 1 : 0;
    return stdoutIsConsole_ == 1;
  }

  // A console is written in UTF-16, so that every character shows as itself, whatever
  // the console's code page; anything else takes the bytes as they are, and a CR LF stays
  // a CR LF. Report lines reach a console whole, so no character is ever cut in two.
  TStatus WriteStdout(const char* data, std::size_t count) override {
    HANDLE handle = nullptr;
    if (const TStatus status = StdoutHandle(handle); !status.Ok())
      return status;
    if (StdoutIsConsole()) {
      const std::wstring wide = Utf16FromText(std::string_view(data, count));
      DWORD done = 0;
      if (!wide.empty() &&
          !::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr))
        return OutputFailure(LastError());
      return TStatus();
    }
    return WriteAllOut(handle, data, count, kMaxPiece);
  }

  // WriteFile on the handle itself, a console's too: the bytes as they are, with no CR put
  // before a LF.
  TStatus WriteStdoutBytes(const char* data, std::size_t count) override {
    HANDLE handle = nullptr;
    if (const TStatus status = StdoutHandle(handle); !status.Ok())
      return status;
    return WriteAllOut(handle, data, count, kStreamPiece);
  }

  // The reasons and the failure report: on a console in UTF-16 like standard output,
  // elsewhere in the ANSI code page, as redirected standard output is written, so that
  // `> log 2>&1` spells every name one way.
  void WriteStderr(const std::string& text) override {
    HANDLE handle = StandardHandle(STD_ERROR_HANDLE);
    if (handle == nullptr)
      return;
    if (IsConsole(handle)) {
      const std::wstring wide = Utf16FromText(text);
      DWORD done = 0;
      ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
      return;
    }
    // Converted exactly as a line on standard output is: a best-fit letter here would spell
    // a name the code page lacks as another name, which the line beside it does not show.
    std::string scratch;
    const std::string_view converted = StdoutBytes(text, false, scratch);
    const char* data = converted.data();
    std::size_t count = converted.size();
    while (count > 0) {
      DWORD done = 0;
      if (!::WriteFile(handle, data, static_cast<DWORD>(count), &done, nullptr) || done == 0)
        return;
      data += done;
      count -= done;
    }
  }

  bool StderrIsConsole() override { return IsConsole(StandardHandle(STD_ERROR_HANDLE)); }

  std::int64_t MonotonicMilliseconds() override {
    return static_cast<std::int64_t>(::GetTickCount64());
  }

  // A console that lists this process alone was made for it: Explorer started the
  // program, and its window goes when the program ends. A command prompt or a script
  // shares its console, and is listed with the program. A program that starts this one
  // with its streams redirected gets a fresh console for it too, which nobody watches:
  // only a run whose standard input and output are that console counts.
  bool ConsoleIsOwn() override {
    DWORD processes[2] = {};
    return ::GetConsoleProcessList(processes, 2) == 1 &&
           IsConsole(StandardHandle(STD_INPUT_HANDLE)) && StdoutIsConsole();
  }

  void WaitForKey() override {
    HANDLE input = StandardHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == nullptr || !::GetConsoleMode(input, &mode))
      return;
    ::FlushConsoleInputBuffer(input);
    for (;;) {
      INPUT_RECORD record = {};
      DWORD read = 0;
      if (!::ReadConsoleInputW(input, &record, 1, &read) || read == 0)
        return;
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
        return;
    }
  }

 private:
  static bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && ::GetFileType(handle) == FILE_TYPE_CHAR &&
           ::GetConsoleMode(handle, &mode) != 0;
  }

  int stdoutIsConsole_ = -1;  // not asked yet

  // Standard output's handle, or the failure a write meets where there is none.
  static TStatus StdoutHandle(HANDLE& handle) {
    if (InterruptPending())
      return InterruptedStatus(TOperation::WriteOutput, "standard output");
    handle = StandardHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr)
      return TStatus(TOperation::WriteOutput, "standard output", "I/O error 105",
                     ERROR_INVALID_HANDLE, TErrorKind::Other);
    return TStatus();
  }

  // Writes all of `data` to standard output's `handle`, at most `most` bytes a call: a
  // write that moves nothing is a full disk.
  static TStatus WriteAllOut(HANDLE handle, const char* data, std::size_t count, std::size_t most) {
    while (count > 0) {
      const DWORD piece = static_cast<DWORD>(std::min(count, most));
      DWORD done = 0;
      if (!::WriteFile(handle, data, piece, &done, nullptr))
        return OutputFailure(LastError());
      if (done == 0)
        return TStatus(TOperation::WriteOutput, "standard output", "Disk full", ERROR_DISK_FULL,
                       TErrorKind::DiskFull);
      data += done;
      count -= done;
    }
    return TStatus();
  }

  // Standard output fails in the run-time library's words.
  static TStatus OutputFailure(int error) {
    std::string message;
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
        message = "File not found";
        break;
      case ERROR_PATH_NOT_FOUND:
        message = "Invalid filename";
        break;
      case ERROR_TOO_MANY_OPEN_FILES:
        message = "Too many open files";
        break;
      case ERROR_ACCESS_DENIED:
        message = "File access denied";
        break;
      default:
        message = "I/O error " + std::to_string(error);
        break;
    }
    return TStatus(TOperation::WriteOutput, "standard output", message, error, KindOf(error));
  }
};

}  // namespace

TSystem& PlatformSystem() {
  static TWindowsSystem system;
  return system;
}

bool ReplacesOpenFiles() {
  return false;
}

const char* PathSeparators() {
  return "\\/:";
}

const char* FolderSeparators() {
  return "\\/";
}

char DirectorySeparator() {
  return '\\';
}

// Paths are UTF-8, in which no byte of a character that takes several is ever a separator.
std::size_t FindLastOf(const std::string& path, const char* set) {
  return path.find_last_of(set);
}

bool ExpandsWildcards() {
  return true;
}

bool MatchesEveryName(std::string_view pattern) {
  return pattern == "*.*";
}

bool IsSpecialFileName(const std::string& name) {
  return (!name.empty() && (name.back() == '.' || name.back() == ' ')) || IsWindowsDeviceName(name);
}

void PrepareProcess() {
  // A missing floppy or a failing drive must give an error number, never a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  CatchInterrupts();
}

// The C runtime's argv would treat backslashes before quotes as escapes and expand
// wildcards, and its ANSI form of the command line puts best-fit letters and `?` in place
// of what the code page lacks; the UTF-16 command line is split here and kept whole, in
// UTF-8. Only an unpaired surrogate, which no file name or entry name can hold, makes an
// argument inexact.
std::vector<TArgument> ProgramArguments(int, char**) {
  std::vector<TArgument> arguments;
  const wchar_t* p = ::GetCommandLineW();
  std::wstring argument;
  p = NextArgument(p, argument);  // the program's own name
  while (*p != L'\0') {
    p = NextArgument(p, argument);
    if (argument.empty())
      continue;
    TArgument converted;
    converted.Exact = TextFromUtf16(argument, converted.Text);
    arguments.push_back(std::move(converted));
  }
  return arguments;
}

std::string ProgramName(const char*) {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
  const std::string path = TextFromUtf16(std::wstring_view(buffer, n > 0 && n <= MAX_PATH ? n : 0));
  const std::size_t last = FindLastOf(path, "\\:");
  return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace os
