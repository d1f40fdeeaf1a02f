// The failure family every layer raises. Callers that guard a single file step catch
// `Exception` (and std::bad_alloc, which stands for EOutOfMemory); anything else is a bug.
#pragma once

#include <exception>
#include <string>

#include "SystemError.h"

namespace os {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  // A failure of the system: the message names the operation, the file and the cause.
  explicit Exception(os::TStatus cause) : message_(cause.Text()), cause_(std::move(cause)) {}
  Exception(std::string message, os::TStatus cause)
      : message_(std::move(message)), cause_(std::move(cause)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  // What the system said, where the failure came from it; Ok() otherwise.
  const os::TStatus& Cause() const { return cause_; }
  // The name shown in the report of a failure nobody caught.
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string message_;
  os::TStatus cause_;
};

#define KESTOVAR_EXCEPTION_CLASS(Name)                       \
  class Name : public Exception {                            \
   public:                                                   \
    using Exception::Exception;                              \
    const char* ClassName() const override { return #Name; } \
  }

KESTOVAR_EXCEPTION_CLASS(EFOpenError);    // an existing file cannot be opened or found
KESTOVAR_EXCEPTION_CLASS(EFCreateError);  // a file cannot be created or put in another's place
KESTOVAR_EXCEPTION_CLASS(EReadError);     // a file, its length or its identity cannot be read
KESTOVAR_EXCEPTION_CLASS(EWriteError);    // a file took fewer bytes than asked
// A file's length cannot be changed, a file or folder cannot be synced, a file not removed.
KESTOVAR_EXCEPTION_CLASS(EOSError);
KESTOVAR_EXCEPTION_CLASS(EListError);  // a table position out of range
KESTOVAR_EXCEPTION_CLASS(EOutOfMemory);
KESTOVAR_EXCEPTION_CLASS(EInOutError);  // standard output cannot be written
KESTOVAR_EXCEPTION_CLASS(ERangeError);  // a value the archive format cannot hold

#undef KESTOVAR_EXCEPTION_CLASS

// Standard output is a pipe that nobody reads any more. Not a failure to report: whoever
// closed the pipe has all the output it wanted.
class EOutputClosed : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

// A user's interrupt stopped the run (Interrupts.h). It unwinds like any failure, so that
// what the run had begun is undone on the way, but no step takes it for its own failure:
// it ends the run.
class EInterrupted : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EInterrupted"; }
};

// The one place that turns a failure into the class that stands for it: the kind where
// the kind has a class of its own (an interrupt, a closed pipe, the tool's own limits),
// else the operation that failed. Every failure of a file operation goes through here; the
// status already names the file.
[[noreturn]] void RaiseFailure(const TStatus& cause);
// A failure that no system call reported: one of the tool's own limits, or a refusal.
[[noreturn]] void RaiseFailure(TErrorKind kind, std::string message);

}  // namespace os
