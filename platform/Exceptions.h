// The failure family every layer raises. Callers that guard a single file step catch
// `Exception` (and std::bad_alloc, which stands for EOutOfMemory); anything else is a bug.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  // The name shown in the report of a failure nobody caught.
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string message_;
};

#define KESTOVAR_EXCEPTION_CLASS(Name)                       \
  class Name : public Exception {                            \
   public:                                                   \
    using Exception::Exception;                              \
    const char* ClassName() const override { return #Name; } \
  }

KESTOVAR_EXCEPTION_CLASS(EFOpenError);    // an existing file cannot be opened
KESTOVAR_EXCEPTION_CLASS(EFCreateError);  // a file cannot be created
KESTOVAR_EXCEPTION_CLASS(EReadError);     // a stream delivered fewer bytes than asked
KESTOVAR_EXCEPTION_CLASS(EWriteError);    // a stream took fewer bytes than asked
KESTOVAR_EXCEPTION_CLASS(EOSError);       // a file's length cannot be changed
KESTOVAR_EXCEPTION_CLASS(EListError);     // a table position out of range
KESTOVAR_EXCEPTION_CLASS(EOutOfMemory);
KESTOVAR_EXCEPTION_CLASS(EInOutError);  // standard output cannot be written

#undef KESTOVAR_EXCEPTION_CLASS
