// --wait: a run that finds the pair held by another run tries again until the holder lets
// go, without limit or up to the seconds given, and then fails as it would have at once.
#pragma once

#include <functional>
#include <string>

#include "Options.h"

namespace tool {

// Runs `open`, which opens the pair of `imgPath` and raises what the open meets. Under
// --wait, a failure because another run holds the pair (os::TErrorKind::InUse) is met by
// a pause and another try, as long as the limit allows; the last failure is then raised
// as it came. An interrupt during a pause ends the wait as EInterrupted.
void OpenWaiting(const TOptions& options, const std::string& imgPath,
                 const std::function<void()>& open);

}  // namespace tool
