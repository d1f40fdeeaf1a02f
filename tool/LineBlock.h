// Report lines that follow one another with nothing done between them, gathered into
// blocks that go out in a few large writes: a list of a million entries would otherwise
// take a write for every 128 bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "TextOutput.h"

namespace tool {

class TLineBlock {
 public:
  // Lines may be at most `longestLine` bytes, the line end included.
  TLineBlock(os::TTextOutput& out, std::size_t longestLine);
  // Room for one line: write it from the returned place on and hand its end to Done.
  char* Next() { return end_; }
  void Done(char* lineEnd);
  // Passes on whatever is gathered. The owner calls it when its lines are done: the block
  // writes nothing on its own once it is let go.
  void Flush();

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  os::TTextOutput& out_;
  std::vector<char> block_;
  char* end_;
};

}  // namespace tool
