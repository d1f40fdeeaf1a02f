/*
 * Looks the path up before changing it, since the mode to set depends on whether it is a folder.
 */
#include <sys/stat.h>

#include "AccessRights.h"

namespace os {

bool SetReadOnly(const std::string& path, bool readOnly) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return false;
  const bool folder = S_ISDIR(st.st_mode);
  const mode_t mode = readOnly ? (folder ? 0555 : 0444) : (folder ? 0755 : 0644);
  return ::chmod(path.c_str(), mode) == 0;
}

}  // namespace os
