// What both platforms share of interrupts: the deferral and the failure they give.
#include "InterruptsState.h"

namespace os {

std::atomic<int> gInterruptSignal{0};
int gDeferDepth = 0;

bool InterruptPending() {
  return gDeferDepth == 0 && gInterruptSignal.load() != 0;
}

bool InterruptArrived() {
  return gInterruptSignal.load() != 0;
}

TStatus InterruptedStatus(TOperation operation, const std::string& path) {
  return TStatus(operation, path, "Interrupted", kInterruptedCode, TErrorKind::Interrupted);
}

TInterruptsDeferred::TInterruptsDeferred() {
  ++gDeferDepth;
}

TInterruptsDeferred::~TInterruptsDeferred() {
  --gDeferDepth;
}

}  // namespace os
