// Interrupts on Windows: the console's Ctrl+C, Ctrl+Break and close events. The handler
// runs on a thread of its own; for a close the system ends the process as soon as the
// handler returns, so that handler waits until the run has cleaned up and ended.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "InterruptsState.h"

namespace os {
namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      int none = 0;
      gInterruptSignal.compare_exchange_strong(none, static_cast<int>(event) + 1);
      // The process ends when the run has cleaned up, which ends this wait.
      if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        ::Sleep(INFINITE);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void CatchInterrupts() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndAsInterrupted() {
  ::ExitProcess(static_cast<UINT>(0xC000013AL));  // STATUS_CONTROL_C_EXIT
}

}  // namespace os
