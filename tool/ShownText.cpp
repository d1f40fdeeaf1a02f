#include "ShownText.h"

void MarkControlBytes(char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127)
      text[i] = '?';
  }
}

std::string ShownText(std::string text) {
  MarkControlBytes(text.data(), text.size());
  return text;
}
