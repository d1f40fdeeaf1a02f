// What a line shows of a name or a path: its bytes, but each control byte (0 to 31, and 127)
// as `?`. A stored name holding a line feed can then neither end its line early nor make a
// line of its own, and the text shown, typed back as a pattern, still finds the entry: `?`
// matches any one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tool {

// Copies the `size` bytes at `from` to `to`, each control byte as `?`; returns the end of
// the copy. The two may not overlap.
char* CopyShown(char* to, const char* from, std::size_t size);

// `text` as a line shows it.
std::string ShownText(std::string_view text);

}  // namespace tool
