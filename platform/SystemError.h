// The outcome of one request to the operating system. A failure carries what was asked
// (the operation), of which file, and the system's own words for what went wrong, so every
// report that ends a run names the file and the cause.
#pragma once

#include <string>

namespace os {

class TStatus {
 public:
  TStatus() = default;  // success
  TStatus(std::string operation, std::string path, std::string message, int code)
      : operation_(std::move(operation)),
        path_(std::move(path)),
        message_(std::move(message)),
        code_(code) {}

  bool Ok() const { return operation_.empty(); }
  const std::string& Operation() const { return operation_; }  // "open", "read", "write", ...
  const std::string& Path() const { return path_; }
  const std::string& Message() const { return message_; }
  int Code() const { return code_; }  // the platform's own error number
  // For a report: Cannot write "game.dir". No space left on device
  std::string Text() const { return "Cannot " + operation_ + " \"" + path_ + "\". " + message_; }

 private:
  std::string operation_;
  std::string path_;
  std::string message_;
  int code_ = 0;
};

}  // namespace os
