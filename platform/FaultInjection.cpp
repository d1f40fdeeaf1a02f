/*
 * Counts the operations of one armed category and reports a failure at the chosen one. The state
 * is shared by the whole program, and Arm starts the count afresh.
 */
#include "FaultInjection.h"

namespace fault {
namespace {

TKind armedKind = TKind::None;
std::int64_t armedAt = 0;
std::int64_t seen = 0;
bool fired = false;

TOperation CategoryOf(TKind kind) {
  switch (kind) {
    case TKind::OpenRefused:
      return TOperation::Open;
    case TKind::ShortRead:
    case TKind::ReadError:
      return TOperation::Read;
    case TKind::ShortWrite:
    case TKind::WriteError:
      return TOperation::Write;
    default:
      return TOperation::SetSize;
  }
}

}  // namespace

void Arm(TKind kind, std::int64_t failAt) {
  armedKind = kind;
  armedAt = failAt;
  seen = 0;
  fired = false;
}

void Disarm() {
  Arm(TKind::None, 0);
}

std::int64_t OperationsSeen() {
  return seen;
}

bool Fired() {
  return fired;
}

TKind Check(TOperation operation) {
  if (armedKind == TKind::None || CategoryOf(armedKind) != operation)
    return TKind::None;
  // Equality makes the failure come once: armed at 3, reads 1 and 2 pass, the third fails and the
  // fourth passes.
  if (++seen != armedAt)
    return TKind::None;
  fired = true;
  return armedKind;
}

}  // namespace fault
