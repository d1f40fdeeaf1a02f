// Test support: runs a program as a child process and collects what it printed. Only the
// tests link this; the tool itself never starts another process.
#pragma once

#include <string>
#include <vector>

namespace os {

enum class TChildStdout {
  Capture,  // a pipe read by the caller
  Closed,   // no standard output at all
  Full,     // a device on which every write fails for want of space
};

struct TChildResult {
  int ExitCode = -1;  // -1 when the child did not end normally
  std::string Stdout;
  std::string Stderr;
};

// Runs `program` (an absolute path) with `arguments` in `workDir`, standard input empty.
TChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workDir, TChildStdout stdoutKind = TChildStdout::Capture);

// Creates a named pipe; false where the platform has none.
bool MakeFifo(const std::string& path);

}  // namespace os
