#include <cstring>

#include "Exceptions.h"
#include "Os.h"
#include "TextOutput.h"

TConsoleOutput::TConsoleOutput() : lineByLine_(os::StdoutIsConsole()) {
  buffer_.reserve(kBufferSize);
}

void TConsoleOutput::WriteOut(const char* data, std::size_t count) {
  int error = os::WriteStdout(data, count);
  if (error != 0)
    throw EInOutError(os::OutputErrorMessage(error));
}

void TConsoleOutput::Append(const char* data, std::size_t count) {
  while (count > 0) {
    std::size_t room = kBufferSize - buffer_.size();
    std::size_t take = count < room ? count : room;
    buffer_.append(data, take);
    data += take;
    count -= take;
    if (buffer_.size() == kBufferSize) {
      std::string full;
      full.swap(buffer_);  // bytes that failed to go out are not tried again
      buffer_.reserve(kBufferSize);
      WriteOut(full.data(), full.size());
    }
  }
}

void TConsoleOutput::WriteLine(const std::string& text) {
  Append(text.data(), text.size());
  Append("\r\n", 2);
  if (lineByLine_)
    Flush();
}

void TConsoleOutput::Flush() {
  if (buffer_.empty())
    return;
  std::string pending;
  pending.swap(buffer_);
  buffer_.reserve(kBufferSize);
  WriteOut(pending.data(), pending.size());
}
