#include "Exceptions.h"

#include <string_view>

#include "Interrupts.h"

namespace os {

void RaiseFailure(const os::TStatus& cause) {
  if (os::IsInterruption(cause))
    throw EInterrupted(cause);
  const std::string_view operation = cause.Operation();
  if (operation == "create" || operation == "replace")
    throw EFCreateError(cause);
  if (operation == "read" || operation == "read the length of" || operation == "identify")
    throw EReadError(cause);
  if (operation == "write")
    throw EWriteError(cause);
  if (operation == "change the length of" || operation == "sync" ||
      operation == "sync the folder" || operation == "remove")
    throw EOSError(cause);
  // Opening, and what finding a file takes: resolving, inspecting, listing a folder.
  throw EFOpenError(cause);
}

}  // namespace os
