/*
 * Starts a child with fork and execv, its standard streams redirected, and gathers its output and
 * exit code. The public Run functions differ only in what they pass to the shared Run. There the
 * parent closes its copies of the child's pipe ends, feeds input from a second thread, reads both
 * outputs to their end and only then waits for the child. That order keeps either side from
 * blocking forever on a full pipe.
 */
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "ChildProcess.h"

namespace os {
namespace {

// Reads both pipes as data arrives and closes each one at its end. Reading them one after the
// other could hang: the child would block on the full second pipe while the first stayed open.
void ReadBoth(int outFd, int errFd, std::string& out, std::string& err) {
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  // Counts the streams still to be read. poll passes over a negative descriptor, which is how an
  // uncaptured or finished stream drops out.
  int open = (outFd >= 0) + (errFd >= 0);
  if (outFd < 0)
    fds[0].fd = -1;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      // Any event leads to a read, a hang-up too: what is left in the pipe comes first, then a
      // read of 0 marks the end.
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// The unprivileged user and group most systems call nobody and nogroup.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// Writes all of `input` to `fd` and closes it; a child that stops reading ends the feed.
void Feed(int fd, const std::string& input) {
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    // A pipe may take fewer bytes than offered, so the next write goes on from there.
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// When a pipe cannot be made, the result comes back with ExitCode still -1. Failures inside the
// child show as exit codes instead: 126 when privileges could not be dropped, 127 when the folder
// change or execv failed.
TChildResult Run(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& workDir, TChildStdout stdoutKind, bool dropPrivileges,
                 const std::string* input = nullptr) {
  TChildResult result;
  int inPipe[2] = {-1, -1};
  if (input != nullptr) {
    // A child that ends before it has read everything must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe(inPipe) != 0)
      return result;
  }
  int outPipe[2] = {-1, -1}, errPipe[2];
  const bool outputPipe =
      stdoutKind == TChildStdout::Capture || stdoutKind == TChildStdout::ClosedPipe;
  if (outputPipe && ::pipe(outPipe) != 0)
    return result;
  // Closed before the fork, so that the child does not inherit a reading end that would keep its
  // writes working.
  if (stdoutKind == TChildStdout::ClosedPipe) {
    ::close(outPipe[0]);
    outPipe[0] = -1;
  }
  if (::pipe(errPipe) != 0)
    return result;
  // Built before the fork, so the child need not allocate memory. The pointers refer to the
  // caller's strings, which outlive this call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    // The groups go first: once the user is changed, nothing may be changed any more.
    if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGroup) != 0 ||
                           ::setuid(kUnprivilegedUser) != 0)) {
      ::_exit(126);
    }
    if (::chdir(workDir.c_str()) != 0)
      ::_exit(127);
    if (input != nullptr) {
      ::dup2(inPipe[0], 0);
    } else {
      int devNull = ::open("/dev/null", O_RDONLY);
      ::dup2(devNull, 0);
    }
    if (outputPipe) {
      ::dup2(outPipe[1], 1);
    } else if (stdoutKind == TChildStdout::Full) {
      ::dup2(::open("/dev/full", O_WRONLY), 1);
    } else {
      ::close(1);
    }
    ::dup2(errPipe[1], 2);
    // Drops the inherited pipe ends, now that the needed ones are on 0 to 2. A child still holding
    // the writing end of its own input would never see that input end.
    for (int fd = 3; fd < 256; ++fd)
      ::close(fd);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // While the parent held a writing end, ReadBoth would never see the end of the output.
  if (outPipe[1] >= 0)
    ::close(outPipe[1]);
  ::close(errPipe[1]);
  std::thread feeder;
  // With the parent's reading end gone, feeding a child that has exited fails instead of blocking.
  // The thread only borrows the input, so it must be joined before returning.
  if (input != nullptr) {
    ::close(inPipe[0]);
    feeder = std::thread(Feed, inPipe[1], std::cref(*input));
  }
  ReadBoth(outPipe[0], errPipe[0], result.Stdout, result.Stderr);
  if (feeder.joinable())
    feeder.join();
  int status = 0;
  // Waiting comes after reading, because a child blocked on a full pipe would never exit.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal keeps the -1.
  if (WIFEXITED(status))
    result.ExitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace

TChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workDir, TChildStdout stdoutKind, TArgumentText) {
  return Run(program, arguments, workDir, stdoutKind, false);
}

TChildResult RunChildFed(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workDir, const std::string& input) {
  return Run(program, arguments, workDir, TChildStdout::Capture, false, &input);
}

bool ChildDropsPrivileges() {
  return ::geteuid() == 0;
}

TChildResult RunChildWithoutPrivileges(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::string& workDir) {
  // Asks for the drop only as superuser; for another user setgroups would fail and the child would
  // end with 126.
  return Run(program, arguments, workDir, TChildStdout::Capture, ChildDropsPrivileges());
}

bool MakeFifo(const std::string& path) {
  return ::mkfifo(path.c_str(), 0666) == 0;
}

bool MakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

TPlatform CurrentPlatform() {
  return TPlatform::Posix;
}

bool DoubleByteCodePage() {
  return false;
}

unsigned AnsiCodePage() {
  return 0;
}

}  // namespace os
