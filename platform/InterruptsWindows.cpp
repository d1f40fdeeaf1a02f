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

// Set by the handler, so that a pause ends as soon as an interrupt arrives; null until
// interrupts are caught.
HANDLE gInterruptEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      int none = 0;
      gInterruptSignal.compare_exchange_strong(none, static_cast<int>(event) + 1);
      if (gInterruptEvent != nullptr)
        ::SetEvent(gInterruptEvent);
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
  // Manual reset: once an interrupt has arrived, every later pause ends at once too.
  gInterruptEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void PauseUnlessInterrupted(int milliseconds) {
  if (InterruptPending() || milliseconds <= 0)
    return;
  if (gInterruptEvent != nullptr)
    ::WaitForSingleObject(gInterruptEvent, static_cast<DWORD>(milliseconds));
  else
    ::Sleep(static_cast<DWORD>(milliseconds));
}

void EndAsInterrupted() {
  ::ExitProcess(static_cast<UINT>(0xC000013AL));  // STATUS_CONTROL_C_EXIT
}

}  // namespace os
