// The path rules that hold whatever platform the tool runs on.
#include "PathRules.h"

namespace os {

bool IsWindowsDeviceName(std::string_view name) {
  // A device name counts whatever follows its first dot, and blanks before that dot are
  // dropped too: "nul.txt" and "CON .log" are the devices.
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ')
    stem.pop_back();
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
      stem == "CONOUT$")
    return true;
  if (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)
    return false;
  const std::string number = stem.substr(3);
  // Windows reserves the superscript digits as well: COM¹, LPT³ (in UTF-8 here).
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xc2\xb9" ||
         number == "\xc2\xb2" || number == "\xc2\xb3";
}

}  // namespace os
