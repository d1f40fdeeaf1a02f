// What a line shows of a name or a path: its bytes, but each control byte (0 to 31, and 127)
// as `?`. A stored name holding a line feed can then neither end its line early nor make a
// line of its own, and the text shown, typed back as a pattern, still finds the entry: `?`
// matches any one character.
#pragma once

#include <cstddef>
#include <string>

// Replaces the control bytes among the `size` bytes at `text` in place.
void MarkControlBytes(char* text, std::size_t size);

// `text` with its control bytes replaced.
std::string ShownText(std::string text);
