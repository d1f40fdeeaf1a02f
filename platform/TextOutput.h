// Where report lines go: standard output in the program, memory in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TTextOutput {
 public:
  virtual ~TTextOutput() = default;
  // Writes `text` and a CR LF, byte for byte. A failure raises EInOutError.
  virtual void WriteLine(const std::string& text) = 0;
  // The same for a message followed directly by its value, without joining them first.
  virtual void WriteLineWithValue(std::string_view message, std::string_view value) {
    std::string text(message);
    text += value;
    WriteLine(text);
  }
  // Writes whatever is still held back. A failure raises EInOutError.
  virtual void Flush() = 0;
  // Lines written between BeginBatch and EndBatch report work that is already done, with
  // nothing done between them, so when each goes out changes nothing but the number of
  // system calls. The bytes, and the line at which a failing output stops the run, are
  // the same as without the batch.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
};

// Standard output: line by line on a console, through a 128-byte buffer otherwise.
class TConsoleOutput : public TTextOutput {
 public:
  TConsoleOutput();
  void WriteLine(const std::string& text) override;
  void WriteLineWithValue(std::string_view message, std::string_view value) override;
  void Flush() override;
  void BeginBatch() override;
  void EndBatch() override;

 private:
  static constexpr std::size_t kBufferSize = 128;
  // Within a batch, many full 128-byte buffers go out in one write: enough of them to make
  // the calls few, and not so many that the memory first touched costs more than they do.
  static constexpr std::size_t kBatchSize = 32 * kBufferSize;
  void Append(const char* data, std::size_t count);
  void WriteOut(const char* data, std::size_t count);

  bool lineByLine_;
  char small_[kBufferSize];
  std::vector<char> batch_;
  char* buffer_ = small_;
  std::size_t capacity_ = kBufferSize;
  std::size_t used_ = 0;
};
