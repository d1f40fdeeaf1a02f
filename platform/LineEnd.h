// How a line of text ends on this platform: a line feed on POSIX, a carriage return and a
// line feed on Windows, as programs there have always written them.
#pragma once

namespace os {

// "\n" or "\r\n": every line the tool prints ends in it, on standard output and error.
const char* LineEnd();

}  // namespace os
