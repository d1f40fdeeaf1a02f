/*
 * Finds the DIR path with one backward search for a dot or separator.
 */
#include "DirPath.h"

#include "PathRules.h"

namespace archive {

std::string DirPathFor(const std::string& imgPath) {
  std::string stops = std::string(".") + os::PathSeparators();
  std::size_t last = os::FindLastOf(imgPath, stops.c_str());
  // In `v1.0/models` the separator is found last, so the folder's dot stays.
  if (last != std::string::npos && imgPath[last] == '.')
    return imgPath.substr(0, last) + ".dir";
  return imgPath + ".dir";
}

}  // namespace archive
