/*
 * Turns a failed status into the exception class that callers catch, and supplies the verb for
 * each operation. The status is sorted first by kind and only then by operation, so running out of
 * memory during a write raises EOutOfMemory, not EWriteError. Neither RaiseFailure returns.
 */
#include "Exceptions.h"

namespace os {

// The switch has no default, so a compiler that checks enum switches can point out an operation
// without a verb. "use" answers for a value outside the list.
const char* OperationText(TOperation operation) {
  switch (operation) {
    case TOperation::Open:
      return "open";
    case TOperation::OpenFolder:
      return "open the folder";
    case TOperation::Create:
      return "create";
    case TOperation::CreateFolder:
      return "create the folder";
    case TOperation::Replace:
      return "replace";
    case TOperation::Read:
      return "read";
    case TOperation::ReadLength:
      return "read the length of";
    case TOperation::Identify:
      return "identify";
    case TOperation::Write:
    case TOperation::WriteOutput:
      return "write";
    case TOperation::ChangeLength:
      return "change the length of";
    case TOperation::Sync:
      return "sync";
    case TOperation::SyncFolder:
      return "sync the folder";
    case TOperation::Remove:
      return "remove";
    case TOperation::List:
      return "list";
    case TOperation::Inspect:
      return "inspect";
    case TOperation::Resolve:
      return "resolve";
  }
  return "use";
}

void RaiseFailure(const TStatus& cause) {
  switch (cause.Kind()) {
    case TErrorKind::Interrupted:
      throw EInterrupted(cause);
    case TErrorKind::OutputClosed:
      // EOutputClosed derives from EInOutError, so a handler for the closed pipe has to stand
      // before one for its base.
      throw EOutputClosed(cause.Message(), cause);
    case TErrorKind::OutOfMemory:
      throw EOutOfMemory(cause.Message(), cause);
    case TErrorKind::OutOfRange:
      throw EListError(cause.Message(), cause);
    case TErrorKind::TooLarge:
      throw ERangeError(cause.Message(), cause);
    default:
      break;
  }
  // Reached only by kinds without a class of their own. A new operation needs a case here, or it
  // ends as EFOpenError at the bottom.
  switch (cause.Operation()) {
    case TOperation::Create:
    case TOperation::CreateFolder:
    case TOperation::Replace:
      throw EFCreateError(cause);
    case TOperation::Read:
    case TOperation::ReadLength:
    case TOperation::Identify:
      throw EReadError(cause);
    case TOperation::Write:
      throw EWriteError(cause);
    case TOperation::WriteOutput:
      // Standard output's failures are told in the run-time library's words alone.
      throw EInOutError(cause.Message(), cause);
    case TOperation::ChangeLength:
    case TOperation::Sync:
    case TOperation::SyncFolder:
    case TOperation::Remove:
      throw EOSError(cause);
    case TOperation::Open:
    case TOperation::OpenFolder:
    case TOperation::List:
    case TOperation::Inspect:
    case TOperation::Resolve:
      break;
  }
  // Opening, and what finding a file takes: resolving, inspecting, listing a folder.
  throw EFOpenError(cause);
}

// With no status to pass on, Cause() of the exception stays Ok(). Only the three limits have a
// class here; other kinds, Interrupted and OutputClosed included, become a plain Exception.
void RaiseFailure(TErrorKind kind, std::string message) {
  switch (kind) {
    case TErrorKind::OutOfMemory:
      throw EOutOfMemory(std::move(message));
    case TErrorKind::OutOfRange:
      throw EListError(std::move(message));
    case TErrorKind::TooLarge:
      throw ERangeError(std::move(message));
    default:
      throw Exception(std::move(message));
  }
}

}  // namespace os
