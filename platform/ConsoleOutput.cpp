/*
 * Sends text to standard output by one of two routes, chosen at construction by whether that
 * output is a console. Text for a console goes out at once, past the buffer; for a file or pipe it
 * gathers in buffer_ and leaves in blocks of kBufferSize. Whatever falls short of a full block
 * waits there until Flush, so the last output needs that call. A failed write raises through
 * RaiseFailure.
 */
#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "LineEnd.h"
#include "LocalText.h"
#include "TextOutput.h"

namespace os {

TConsoleOutput::TConsoleOutput(os::TSystem& system)
    : system_(system), lineByLine_(system.StdoutIsConsole()) {}

void TConsoleOutput::WriteOut(const char* data, std::size_t count) {
  const os::TStatus status = system_.WriteStdout(data, count);
  if (status.Ok())
    return;
  RaiseFailure(status);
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
  const std::string_view bytes = os::StdoutBytes(text, lineByLine_, converted_);
  if (lineByLine_) {
    // A console takes each line whole, so that no character is cut in two.
    line_.assign(bytes);
    line_ += os::LineEnd();
    WriteOut(line_.data(), line_.size());
    return;
  }
  Append(bytes.data(), bytes.size());
  Append(os::LineEnd(), std::strlen(os::LineEnd()));
}

void TConsoleOutput::WriteLines(std::string_view text) {
  const std::string_view lines = os::StdoutBytes(text, lineByLine_, converted_);
  if (lineByLine_) {
    WriteOut(lines.data(), lines.size());
    return;
  }
  const char* data = lines.data();
  std::size_t count = lines.size();
  // Older bytes must leave first, so the buffer is topped up before whole blocks go straight from
  // the text. Were kBufferSize 100, with 30 bytes waiting and 250 given, 70 complete the block,
  // 100 go out directly and 80 stay buffered.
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
}

void TConsoleOutput::Flush() {
  if (used_ == 0)
    return;
  const std::size_t pending = used_;
  // Emptied before the write, which may throw: a later Flush then does not send the same bytes
  // twice.
  used_ = 0;
  WriteOut(buffer_, pending);
}

}  // namespace os
