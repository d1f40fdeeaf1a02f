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
    std::size_t room = kBufferSize - used_;
    std::size_t take = count < room ? count : room;
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    count -= take;
    if (used_ == kBufferSize) {
      used_ = 0;  // bytes that failed to go out are not tried again
      WriteOut(buffer_, kBufferSize);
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
  if (used_ == 0)
    return;
  const std::size_t pending = used_;
  used_ = 0;
  WriteOut(buffer_, pending);
}
