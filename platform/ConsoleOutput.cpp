#include <cstring>

#include "Exceptions.h"
#include "Os.h"
#include "TextOutput.h"

TConsoleOutput::TConsoleOutput() : lineByLine_(os::StdoutIsConsole()) {}

void TConsoleOutput::WriteOut(const char* data, std::size_t count) {
  int error = os::WriteStdout(data, count);
  if (error != 0)
    throw EInOutError(os::OutputErrorMessage(error));
}

void TConsoleOutput::Append(const char* data, std::size_t count) {
  while (count > 0) {
    std::size_t room = capacity_ - used_;
    std::size_t take = count < room ? count : room;
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    count -= take;
    if (used_ == capacity_) {
      used_ = 0;  // bytes that failed to go out are not tried again
      WriteOut(buffer_, capacity_);
    }
  }
}

void TConsoleOutput::WriteLine(const std::string& text) {
  WriteLineWithValue(text, {});
}

void TConsoleOutput::WriteLineWithValue(std::string_view message, std::string_view value) {
  Append(message.data(), message.size());
  Append(value.data(), value.size());
  Append("\r\n", 2);
  if (lineByLine_)
    Flush();
}

void TConsoleOutput::Flush() {
  if (used_ == 0)
    return;
  const std::size_t pending = used_;
  used_ = 0;
  WriteOut(buffer_, pending);
}

void TConsoleOutput::BeginBatch() {
  if (lineByLine_ || buffer_ != small_)
    return;
  batch_.resize(kBatchSize);
  std::memcpy(batch_.data(), small_, used_);
  buffer_ = batch_.data();
  capacity_ = kBatchSize;
}

void TConsoleOutput::EndBatch() {
  if (buffer_ == small_)
    return;
  // The whole 128-byte buffers go out now, as they would have one by one; the rest waits
  // in the small buffer as it would have.
  const std::size_t whole = used_ - used_ % kBufferSize;
  const std::size_t rest = used_ - whole;
  std::memcpy(small_, buffer_ + whole, rest);
  buffer_ = small_;
  capacity_ = kBufferSize;
  used_ = 0;
  if (whole > 0)
    WriteOut(batch_.data(), whole);
  used_ = rest;
}
