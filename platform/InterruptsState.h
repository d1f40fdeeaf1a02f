// The state of interrupts that the two platforms' handlers share with the rest of the
// platform layer. Not for use outside platform/.
#pragma once

#include <atomic>

#include "Interrupts.h"

namespace os {

// The interrupt that arrived (a signal number on POSIX, a console event plus one on
// Windows), 0 while none has. A handler only ever stores into it.
extern std::atomic<int> gInterruptSignal;
// How many TInterruptsDeferred are alive; only the run's one thread changes it.
extern int gDeferDepth;
// The code an interrupted operation's status carries: no system uses it for an error.
constexpr int kInterruptedCode = -2;

}  // namespace os
