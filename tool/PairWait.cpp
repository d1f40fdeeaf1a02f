#include "PairWait.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "Exceptions.h"
#include "Interrupts.h"

namespace tool {

namespace {

using TClock = std::chrono::steady_clock;
using TMilliseconds = std::chrono::milliseconds;

// Neither flock nor a Windows share mode can be waited for with a limit, so the open is
// tried again after a pause: short at first, since most holders are runs that end within
// moments, then longer, so that a long wait costs a few wake-ups a second and no core.
constexpr TMilliseconds kFirstPause(2);
constexpr TMilliseconds kLongestPause(100);

}  // namespace

void OpenWaiting(const TOptions& options, const std::string& imgPath,
                 const std::function<void()>& open) {
  if (!options.Has(TOption::Wait)) {
    open();
    return;
  }
  std::optional<TClock::time_point> deadline;
  if (options.WaitSeconds)
    deadline = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                   std::chrono::duration<double>(*options.WaitSeconds));
  TMilliseconds pause = kFirstPause;
  for (;;) {
    try {
      open();
      return;
    } catch (const os::Exception& failure) {
      if (failure.Cause().Kind() != os::TErrorKind::InUse)
        throw;
      TMilliseconds wait = pause;
      if (deadline) {
        const TClock::time_point now = TClock::now();
        if (now >= *deadline)
          throw;
        // Rounded up, so that the last try comes at the limit, not just before it.
        wait = std::min(wait, std::chrono::ceil<TMilliseconds>(*deadline - now));
      }
      os::PauseUnlessInterrupted(static_cast<int>(wait.count()));
    }
    if (os::InterruptPending())
      os::RaiseFailure(os::InterruptedStatus(os::TOperation::Open, imgPath));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace tool
