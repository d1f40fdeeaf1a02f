#include "LineBlock.h"

#include <cstring>
#include <string>

TLineBlock::TLineBlock(TTextOutput& out, std::size_t longestLine)
    : out_(out), block_(kBlock + longestLine), end_(block_.data()) {}

void TLineBlock::Done(char* lineEnd) {
  end_ = lineEnd;
  if (static_cast<std::size_t>(end_ - block_.data()) >= kBlock)
    Flush();
}

void TLineBlock::Add(std::string_view first, std::string_view second) {
  const std::size_t length = first.size() + second.size() + 2;
  if (static_cast<std::size_t>(block_.data() + block_.size() - end_) < length) {
    Flush();
    if (length > block_.size()) {
      out_.WriteLines(std::string(first) + std::string(second) + "\r\n");
      return;
    }
  }
  char* line = end_;
  std::memcpy(line, first.data(), first.size());
  std::memcpy(line + first.size(), second.data(), second.size());
  std::memcpy(line + first.size() + second.size(), "\r\n", 2);
  Done(line + length);
}

void TLineBlock::Flush() {
  const std::size_t filled = static_cast<std::size_t>(end_ - block_.data());
  end_ = block_.data();
  if (filled > 0)
    out_.WriteLines(std::string_view(block_.data(), filled));
}
