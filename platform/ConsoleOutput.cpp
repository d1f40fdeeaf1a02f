#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "TextOutput.h"

TConsoleOutput::TConsoleOutput(os::TSystem& system)
    : system_(system), lineByLine_(system.StdoutIsConsole()) {}

void TConsoleOutput::WriteOut(const char* data, std::size_t count) {
  const os::TStatus status = system_.WriteStdout(data, count);
  if (!status.Ok())
    throw EInOutError(status.Message(), status);
}

void TConsoleOutput::Append(const char* data, std::size_t count) {
  while (count > 0) {
    const std::size_t take = std::min(count, kBufferSize - used_);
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

void TConsoleOutput::WriteLines(std::string_view lines) {
  const char* data = lines.data();
  std::size_t count = lines.size();
  if (used_ > 0) {
    const std::size_t take = std::min(count, kBufferSize - used_);
    Append(data, take);
    data += take;
    count -= take;
  }
  const std::size_t whole = count - count % kBufferSize;
  if (whole > 0)
    WriteOut(data, whole);
  Append(data + whole, count - whole);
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
