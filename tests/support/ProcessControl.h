// Test support: a child process the caller keeps control of while it runs, to kill it at
// a moment of its choosing or to hold it in the middle of its output. Only the tests link
// this.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace os {

class TRunningChild {
 public:
  // Starts `program` (an absolute path) with `arguments` in `workDir`, standard input and
  // standard error empty. Standard output goes to a pipe the caller reads with
  // ReadStdout, or to nowhere. Raises std::runtime_error when the child cannot start.
  TRunningChild(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workDir, bool pipeStdout);
  // Kills the child if it still runs and collects it.
  ~TRunningChild();
  TRunningChild(const TRunningChild&) = delete;
  TRunningChild& operator=(const TRunningChild&) = delete;

  // Reads what the child printed until `text` has appeared or its output ends; returns all
  // of it. Whatever the child prints afterwards stays in the pipe until read.
  std::string ReadStdoutUntil(const std::string& text);
  // Reads the rest of the output, to its end.
  std::string ReadStdoutToEnd();
  // Ends the child at once, the way a power cut or the OOM killer would: no clean-up.
  void Kill();
  // What a user's interrupt sends: Ctrl-C (SIGINT), a `kill` (SIGTERM), a closed terminal
  // (SIGHUP).
  enum class TInterrupt { CtrlC, Terminate, Hangup };
  void Interrupt(TInterrupt interrupt);
  // Waits for the child to end; its exit status, or -1 when a signal ended it.
  int Wait();
  // After Wait: whether that interrupt's signal ended the child.
  bool EndedBy(TInterrupt interrupt) const;
  // After Wait: the processor time the child used, user and system, in seconds.
  double CpuSeconds() const { return cpuSeconds_; }

 private:
  int pid_ = -1;
  int stdout_ = -1;
  bool collected_ = false;
  int status_ = -1;
  int signal_ = 0;
  double cpuSeconds_ = 0;
};

}  // namespace os
