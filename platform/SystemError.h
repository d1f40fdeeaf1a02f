// The outcome of one request to the operating system. A failure carries what was asked
// (the operation), of which file, the system's own words for what went wrong and the kind
// of failure, set where it happened, so every report that ends a run names the file and
// the cause, and callers decide by the kind, never by the words.
#pragma once

#include <string>

namespace os {

// What was asked of the system.
enum class TOperation {
  Open,
  OpenFolder,
  Create,
  CreateFolder,
  Replace,  // put one file in another's place
  Read,
  ReadLength,
  Identify,
  Write,
  WriteOutput,  // standard output
  ChangeLength,
  Sync,
  SyncFolder,
  Remove,
  List,
  Inspect,
  Resolve,
};

// Why a request failed, as far as a caller may act on it.
enum class TErrorKind {
  Other,
  NotFound,
  InUse,  // another run holds the file
  AccessDenied,
  DiskFull,
  Exists,
  Invalid,      // not what the request needs: a folder, a device, a bad name
  Interrupted,  // the user's interrupt (Interrupts.h)
  // Standard output is a pipe whose other end was closed, as `| head` closes it (EPIPE on
  // POSIX, where SIGPIPE is ignored so that the write fails instead of killing the
  // process; ERROR_NO_DATA or ERROR_BROKEN_PIPE on Windows).
  OutputClosed,
  // Failures of the tool's own limits, which no system call reports.
  OutOfMemory,
  OutOfRange,  // a table position outside the table
  TooLarge,    // a value the archive format cannot hold
};

// The operation as a report names it: "open", "read the length of", ...
const char* OperationText(TOperation operation);

class TStatus {
 public:
  TStatus() = default;  // success
  TStatus(TOperation operation, std::string path, std::string message, int code, TErrorKind kind)
      : failed_(true),
        operation_(operation),
        kind_(kind),
        path_(std::move(path)),
        message_(std::move(message)),
        code_(code) {}

  bool Ok() const { return !failed_; }
  TOperation Operation() const { return operation_; }
  TErrorKind Kind() const { return kind_; }
  const std::string& Path() const { return path_; }
  const std::string& Message() const { return message_; }
  int Code() const { return code_; }  // the platform's own error number
  // The same failure, of the file at `path`.
  TStatus Of(std::string path) const {
    TStatus status = *this;
    status.path_ = std::move(path);
    return status;
  }
  // For a report: Cannot write "game.dir". No space left on device
  std::string Text() const {
    return std::string("Cannot ") + OperationText(operation_) + " \"" + path_ + "\". " + message_;
  }

 private:
  bool failed_ = false;
  TOperation operation_ = TOperation::Open;
  TErrorKind kind_ = TErrorKind::Other;
  std::string path_;
  std::string message_;
  int code_ = 0;
};

}  // namespace os
