/*
 * Compares the mark with each stretch of its length in the name, so it is found at any position.
 */
#include "ToolFileNames.h"

#include "EntryNames.h"

namespace archive {

bool IsToolFileName(std::string_view name) {
  if (name.size() < kToolFileMark.size())
    return false;
  for (std::size_t at = 0; at + kToolFileMark.size() <= name.size(); ++at) {
    if (SameName(name.substr(at, kToolFileMark.size()), kToolFileMark))
      return true;
  }
  return false;
}

}  // namespace archive
