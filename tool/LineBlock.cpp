/*
 * Gathers lines in one buffer and passes them on together once 65536 bytes are filled.
 */
#include "LineBlock.h"

namespace tool {

// The extra `longestLine` bytes hold a line begun just below kBlock.
TLineBlock::TLineBlock(os::TTextOutput& out, std::size_t longestLine)
    : out_(out), block_(kBlock + longestLine), end_(block_.data()) {}

void TLineBlock::Done(char* lineEnd) {
  end_ = lineEnd;
  if (static_cast<std::size_t>(end_ - block_.data()) >= kBlock)
    Flush();
}

void TLineBlock::Flush() {
  const std::size_t filled = static_cast<std::size_t>(end_ - block_.data());
  end_ = block_.data();
  if (filled > 0)
    out_.WriteLines(std::string_view(block_.data(), filled));
}

}  // namespace tool
