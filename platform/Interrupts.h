// A user's interrupt (Ctrl-C; SIGTERM and SIGHUP on POSIX; Ctrl+Break and closing the
// console on Windows) ends a run cleanly instead of at once: the system's operations that
// move a run forward fail as interrupted, the failure unwinds through the code that
// removes what the run had begun, and the program then ends the way an interrupted program
// ends on its platform. Between a commit point and the end of its swap the interrupt
// waits, so a pair is never left half committed.
#pragma once

#include "SystemError.h"

namespace os {

// Catches the interrupts from now on. Before this, an interrupt ends the process at once,
// as it would any program.
void CatchInterrupts();

// Whether an interrupt has arrived and no TInterruptsDeferred is alive: the next step that
// moves the run forward must not be taken.
bool InterruptPending();
// Whether an interrupt has arrived at all, deferred or not.
bool InterruptArrived();

// Waits `milliseconds`, or less when an interrupt arrives meanwhile, so that a run that
// waits for something is still ended by Ctrl-C at once. The caller asks InterruptPending
// afterwards.
void PauseUnlessInterrupted(int milliseconds);

// The failure of an operation that an interrupt stopped.
TStatus InterruptedStatus(TOperation operation, const std::string& path);

// While one lives, InterruptPending is false: the steps between a commit point and the end
// of its swap run to their end. They nest.
class TInterruptsDeferred {
 public:
  TInterruptsDeferred();
  ~TInterruptsDeferred();
  TInterruptsDeferred(const TInterruptsDeferred&) = delete;
  TInterruptsDeferred& operator=(const TInterruptsDeferred&) = delete;
};

// Ends the process as the interrupt that arrived would have ended it: on POSIX the signal
// is raised again with its default action, so the shell sees it; on Windows the process
// exits with STATUS_CONTROL_C_EXIT.
[[noreturn]] void EndAsInterrupted();

}  // namespace os
