// POSIX file names are bytes, and so are the names stored in an archive and the report
// lines: nothing is converted.
#include "LineEnd.h"
#include "LocalText.h"
#include "NameText.h"

namespace os {

bool NameFromText(std::string_view text, std::string& name) {
  name.assign(text);
  return true;
}

std::string_view TextFromName(std::string_view name, std::string&) {
  return name;
}

const TLeadBytes* DoubleByteLeadBytes() {
  return nullptr;
}

std::string TextFromLocalBytes(std::string_view bytes) {
  return std::string(bytes);
}

const char* LineEnd() {
  return "\n";
}

std::string_view StdoutBytes(std::string_view line, bool, std::string&) {
  return line;
}

bool ListLinesLoseBlanks() {
  return false;
}

}  // namespace os
