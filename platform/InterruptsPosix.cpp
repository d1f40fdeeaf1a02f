// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP, caught without SA_RESTART, so that a
// call that waits returns EINTR and the loops around the system calls see the interrupt.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "InterruptsState.h"

namespace os {
namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  gInterruptSignal.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchInterrupts() {
  static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores into it");
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal : kCaught) {
    // A signal ignored when the program started (nohup, a background job of a shell
    // without job control) stays ignored, as it would for any program.
    struct sigaction previous = {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void PauseUnlessInterrupted(int milliseconds) {
  if (InterruptPending() || milliseconds <= 0)
    return;
  // The handlers are installed without SA_RESTART: a caught signal ends the sleep early
  // with EINTR, which is all that is wanted here.
  struct timespec pause = {};
  pause.tv_sec = milliseconds / 1000;
  pause.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  ::nanosleep(&pause, nullptr);
}

void EndAsInterrupted() {
  const int signal = gInterruptSignal.load() != 0 ? gInterruptSignal.load() : SIGINT;
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // the default action ends the process before this
}

}  // namespace os
