// Where report lines go: standard output in the program, memory in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "LineEnd.h"
#include "System.h"

namespace os {

class TTextOutput {
 public:
  virtual ~TTextOutput() = default;
  // Writes `text` and the platform's line end, byte for byte. A failure raises EInOutError,
  // EOutputClosed when nobody reads standard output any more.
  virtual void WriteLine(const std::string& text) = 0;
  // Writes whole lines, each already ending in the platform's line end, as WriteLine
  // would write them one by one. For a run of lines with nothing done between them, which
  // an output may pass on in fewer, larger writes.
  virtual void WriteLines(std::string_view lines) {
    const std::string_view lineEnd = os::LineEnd();
    std::size_t start = 0;
    for (std::size_t end; (end = lines.find(lineEnd, start)) != std::string_view::npos;
         start = end + lineEnd.size())
      WriteLine(std::string(lines.substr(start, end - start)));
  }
  // Writes whatever is still held back. A failure raises EInOutError (or EOutputClosed).
  virtual void Flush() = 0;
};

// Standard output: line by line on a console, through a 128-byte buffer otherwise, as the
// run-time library's text files do; each line as the platform's standard output takes it
// (os::StdoutBytes).
class TConsoleOutput : public TTextOutput {
 public:
  explicit TConsoleOutput(os::TSystem& system);
  void WriteLine(const std::string& text) override;
  // The same bytes in the same order as line by line, but every whole buffer's worth of
  // them in one write.
  void WriteLines(std::string_view lines) override;
  void Flush() override;

 private:
  static constexpr std::size_t kBufferSize = 128;
  void Append(const char* data, std::size_t count);
  void WriteOut(const char* data, std::size_t count);

  os::TSystem& system_;
  bool lineByLine_;
  char buffer_[kBufferSize];
  std::size_t used_ = 0;
  std::string converted_;  // a line in the bytes standard output takes, where they differ
  std::string line_;       // a line for a console, with its line end
};

}  // namespace os
