/*
 * Starts a child with fork and execv, optionally with its standard output on a pipe, and keeps its
 * pid until wait4 has collected it. Collection happens once: Wait stores the exit status, signal
 * and processor time, and from then on no signal is sent. Wait doesn't read the pipe, so a child
 * that prints more than the pipe holds blocks until the caller reads or kills it.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "ProcessControl.h"

namespace os {

TRunningChild::TRunningChild(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& workDir, bool pipeStdout) {
  int pipeFds[2] = {-1, -1};
  if (pipeStdout && ::pipe(pipeFds) != 0)
    throw std::runtime_error("pipe failed");
  // Pointers into the caller's strings are enough, because fork gives the child its own copy of
  // that memory; execv needs the closing null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (::chdir(workDir.c_str()) != 0)
      ::_exit(127);
    int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(pipeStdout ? pipeFds[1] : devNull, 1);
    ::dup2(devNull, 2);
    // Drops descriptors inherited from the test process, among them the child's copy of the pipe's
    // read end.
    for (int fd = 3; fd < 256; ++fd)
      ::close(fd);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // The parent must give up its copy of the write end, or reads would never see the end of the
  // output.
  if (pipeStdout) {
    ::close(pipeFds[1]);
    stdout_ = pipeFds[0];
  }
}

TRunningChild::~TRunningChild() {
  // Killing first keeps the wait from lasting as long as the child would.
  if (!collected_) {
    Kill();
    Wait();
  }
  if (stdout_ >= 0)
    ::close(stdout_);
}

std::string TRunningChild::ReadStdoutUntil(const std::string& text) {
  std::string out;
  char buffer[4096];
  // Empty text means reading to the end; find would otherwise match it at once. Without a pipe the
  // result is empty.
  while (stdout_ >= 0 && (text.empty() || out.find(text) == std::string::npos)) {
    // One byte at a time once close, so nothing past the text is taken from the pipe.
    ssize_t n = ::read(stdout_, buffer, text.empty() ? sizeof buffer : 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::string TRunningChild::ReadStdoutToEnd() {
  return ReadStdoutUntil("");
}

void TRunningChild::Kill() {
  // Once collected, the pid may belong to another process, so it must not be signalled.
  if (!collected_)
    ::kill(pid_, SIGKILL);
}

namespace {

int SignalOf(TRunningChild::TInterrupt interrupt) {
  switch (interrupt) {
    case TRunningChild::TInterrupt::CtrlC:
      return SIGINT;
    case TRunningChild::TInterrupt::Terminate:
      return SIGTERM;
    case TRunningChild::TInterrupt::Hangup:
      break;
  }
  return SIGHUP;
}

}  // namespace

void TRunningChild::Interrupt(TInterrupt interrupt) {
  if (!collected_)
    ::kill(pid_, SignalOf(interrupt));
}

bool TRunningChild::EndedBy(TInterrupt interrupt) const {
  return collected_ && signal_ == SignalOf(interrupt);
}

int TRunningChild::Wait() {
  if (collected_)
    return status_;
  int status = 0;
  struct rusage usage = {};
  while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  collected_ = true;
  // Whole seconds and microseconds are summed apart: 1.7 s user and 0.6 s system give 1 + 1300000
  // / 1e6 = 2.3.
  cpuSeconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // An exit with 3 gives status 3 and signal 0; a death by SIGKILL gives -1 and SIGKILL.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return status_;
}

}  // namespace os
