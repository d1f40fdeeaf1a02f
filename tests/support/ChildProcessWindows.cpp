#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "ChildProcess.h"

namespace os {
namespace {

// Closes the handles it holds when the run ends, whichever way it ends.
struct THandles {
  std::vector<HANDLE> list;
  HANDLE Keep(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      list.push_back(handle);
    return handle;
  }
  void Release(HANDLE handle) {
    for (HANDLE& held : list) {
      if (held == handle) {
        ::CloseHandle(held);
        held = nullptr;
      }
    }
  }
  ~THandles() {
    for (HANDLE handle : list) {
      if (handle != nullptr)
        ::CloseHandle(handle);
    }
  }
};

SECURITY_ATTRIBUTES Inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

// A pipe whose write end the child inherits; the read end stays ours.
bool MakeOutputPipe(HANDLE& readEnd, HANDLE& writeEnd) {
  SECURITY_ATTRIBUTES attributes = Inheritable();
  if (!::CreatePipe(&readEnd, &writeEnd, &attributes, 0))
    return false;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  return true;
}

void ReadAll(HANDLE readEnd, std::string& sink) {
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
    sink.append(buffer, n);
}

// A pipe that nobody reads, in non-blocking mode and filled up before the child starts:
// every write to it takes fewer bytes than asked, as a full disk does.
HANDLE MakeFullPipe(THandles& handles) {
  static std::atomic<unsigned> counter{0};
  std::string name = "\\\\.\\pipe\\kestovar-full-" + std::to_string(::GetCurrentProcessId()) + "-" +
                     std::to_string(counter++);
  HANDLE server = handles.Keep(::CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 0, 1, 0, nullptr));
  if (server == INVALID_HANDLE_VALUE)
    return nullptr;
  SECURITY_ATTRIBUTES attributes = Inheritable();
  HANDLE client = handles.Keep(
      ::CreateFileA(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                    &attributes, OPEN_EXISTING, 0, nullptr));
  if (client == INVALID_HANDLE_VALUE)
    return nullptr;
  DWORD mode = PIPE_NOWAIT;
  if (!::SetNamedPipeHandleState(client, &mode, nullptr, nullptr))
    return nullptr;
  char filler[4096] = {};
  for (int i = 0; i < 4096; ++i) {
    DWORD done = 0;
    if (!::WriteFile(client, filler, sizeof filler, &done, nullptr))
      return nullptr;
    if (done == 0)
      return client;
  }
  return nullptr;  // the pipe never filled up
}

void AppendArgument(std::string& line, const std::string& argument) {
  bool needsQuotes = argument.empty();
  for (char c : argument) {
    if (c == '"') {
      needsQuotes = false;
      break;
    }
    if (static_cast<unsigned char>(c) <= ' ')
      needsQuotes = true;
  }
  line += ' ';
  line += needsQuotes ? "\"" + argument + "\"" : argument;
}

std::wstring Widened(const std::string& text, UINT codePage) {
  if (text.empty())
    return std::wstring();
  const int n =
      ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

// Writes all of `input` to the pipe and closes it; a child that stops reading ends the feed.
void Feed(HANDLE writeEnd, const std::string& input) {
  std::size_t done = 0;
  while (done < input.size()) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 65536));
    if (!::WriteFile(writeEnd, input.data() + done, piece, &n, nullptr) || n == 0)
      break;
    done += n;
  }
  ::CloseHandle(writeEnd);
}

TChildResult Run(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& workDir, TChildStdout stdoutKind, TArgumentText text,
                 const std::string* fed) {
  TChildResult result;
  THandles handles;
  SECURITY_ATTRIBUTES attributes = Inheritable();
  HANDLE input = nullptr, feedEnd = nullptr;
  if (fed != nullptr) {
    // The child inherits the reading end; the writing end stays ours.
    if (!::CreatePipe(&input, &feedEnd, &attributes, 0))
      return result;
    ::SetHandleInformation(feedEnd, HANDLE_FLAG_INHERIT, 0);
    handles.Keep(input);
  } else {
    input = handles.Keep(::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &attributes, OPEN_EXISTING, 0, nullptr));
  }
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!MakeOutputPipe(errRead, errWrite))
    return result;
  handles.Keep(errRead);
  handles.Keep(errWrite);
  // Wine hands a child whose standard handle is null its own host's standard output, so a
  // missing one is passed as an invalid handle.
  HANDLE output = INVALID_HANDLE_VALUE;
  if (stdoutKind == TChildStdout::Capture) {
    if (!MakeOutputPipe(outRead, outWrite))
      return result;
    handles.Keep(outRead);
    output = handles.Keep(outWrite);
  } else if (stdoutKind == TChildStdout::Full) {
    output = MakeFullPipe(handles);
    if (output == nullptr)
      return result;
  } else if (stdoutKind == TChildStdout::ClosedPipe) {
    HANDLE readEnd = nullptr;
    if (!MakeOutputPipe(readEnd, outWrite))
      return result;
    ::CloseHandle(readEnd);
    output = handles.Keep(outWrite);
  }

  std::string commandLine = "\"" + program + "\"";
  for (const std::string& argument : arguments)
    AppendArgument(commandLine, argument);

  // The child gets the command line as UTF-16, as every Windows program does; the bytes
  // are widened the way the test meant them.
  std::wstring wideLine = Widened(commandLine, text == TArgumentText::Utf8 ? CP_UTF8 : CP_ACP);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(Widened(program, CP_ACP).c_str(), &wideLine[0], nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, Widened(workDir, CP_ACP).c_str(), &startup,
                        &process)) {
    if (feedEnd != nullptr)
      ::CloseHandle(feedEnd);
    return result;
  }
  handles.Keep(process.hProcess);
  handles.Keep(process.hThread);
  // Our copies of the write ends go, so that the reads end when the child's do.
  handles.Release(errWrite);
  if (outWrite != nullptr)
    handles.Release(outWrite);
  // And our copy of the child's reading end, so that its writes fail once the child is gone.
  std::thread feeder;
  if (fed != nullptr) {
    handles.Release(input);
    feeder = std::thread(Feed, feedEnd, std::cref(*fed));
  }

  std::thread errReader([&] { ReadAll(errRead, result.Stderr); });
  if (outRead != nullptr)
    ReadAll(outRead, result.Stdout);
  errReader.join();
  if (feeder.joinable())
    feeder.join();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  if (::GetExitCodeProcess(process.hProcess, &exitCode))
    result.ExitCode = static_cast<int>(exitCode);
  return result;
}

}  // namespace

TChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workDir, TChildStdout stdoutKind, TArgumentText text) {
  return Run(program, arguments, workDir, stdoutKind, text, nullptr);
}

TChildResult RunChildFed(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir, const std::string& input) {
  return Run(program, arguments, workDir, TChildStdout::Capture, TArgumentText::CodePage, &input);
}

// The read-only attribute holds for every user, an administrator too.
bool ChildDropsPrivileges() {
  return false;
}

TChildResult RunChildWithoutPrivileges(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::string& workDir) {
  return RunChild(program, arguments, workDir);
}

// Named pipes live in their own namespace on Windows, never inside a folder.
bool MakeFifo(const std::string&) {
  return false;
}

TPlatform CurrentPlatform() {
  return TPlatform::Windows;
}

namespace {

// `path` (UTF-8) in the `\\?\` form, which no length limit applies to.
std::wstring LongForm(const std::string& path) {
  const std::wstring wide = Widened(path, CP_UTF8);
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD n = ::GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
  full.resize(n < needed ? n : 0);
  return L"\\\\?\\" + full;
}

}  // namespace

bool MakeFolder(const std::string& path) {
  return ::CreateDirectoryW(LongForm(path).c_str(), nullptr) != 0;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD done = 0;
  const bool written =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
      done == bytes.size();
  ::CloseHandle(file);
  return written;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  HANDLE file = ::CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  bytes.clear();
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
    bytes.append(buffer, n);
  ::CloseHandle(file);
  return true;
}

unsigned AnsiCodePage() {
  return ::GetACP();
}

bool DoubleByteCodePage() {
  CPINFO info;
  return ::GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
}

}  // namespace os
