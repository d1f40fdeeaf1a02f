#include "ProgramRun.h"

#include <new>

#include "Driver.h"
#include "Exceptions.h"
#include "LineEnd.h"
#include "ShownText.h"

namespace tool {

namespace {

// There is no loaded-image address to show on every platform; the field keeps its width.
constexpr const char* kFailureAddress = "00000000";

}  // namespace

std::string FailureReport(const std::string& className, const std::string& moduleName,
                          const std::string& message) {
  const std::string lineEnd = os::LineEnd();
  std::string report = "Exception " + className + " in module " + ShownText(moduleName) + " at " +
                       kFailureAddress + "." + lineEnd + ShownText(message);
  if (!message.empty() && message.back() != '.')
    report += '.';
  return report + lineEnd + lineEnd;
}

int RunProgram(os::TSystem& system, const std::vector<std::string>& arguments, os::TTextOutput& out,
               const std::string& moduleName) {
  std::vector<os::TArgument> exact;
  exact.reserve(arguments.size());
  for (const std::string& argument : arguments)
    exact.push_back(os::TArgument{argument, true});
  return RunProgram(system, exact, out, moduleName);
}

namespace {

int RunReported(os::TSystem& system, const std::vector<os::TArgument>& arguments,
                os::TTextOutput& out, const std::string& moduleName) {
  std::string className;
  std::string message;
  try {
    const int status = RunDriver(system, arguments, out);
    // A run whose last output was lost has not succeeded, so the final flush is checked
    // like every other write.
    out.Flush();
    return status;
  } catch (const os::EInterrupted&) {
    // The user asked the run to stop, and the way here has undone what it had begun: no
    // report, and the program ends as an interrupted one (main).
    return kInterrupted;
  } catch (const os::EOutputClosed&) {
    // Nobody reads the lines any more (`| head`): the run ends here, quietly. Leaving the
    // driver has destroyed the archive, which cuts off data that no commit holds, so the
    // pair is as the last commit left it.
    return 1;
  } catch (const os::Exception& failure) {
    className = failure.ClassName();
    message = failure.Message();
  } catch (const std::bad_alloc&) {
    className = "EOutOfMemory";
    message = "Out of memory";
  } catch (const std::exception& failure) {
    className = "Exception";
    message = failure.what();
  }
  try {
    out.Flush();
  } catch (const os::Exception&) {
    // Standard output is already known to be failing; the report still goes out.
  }
  system.WriteStderr(FailureReport(className, moduleName, message));
  return 1;
}

}  // namespace

int RunProgram(os::TSystem& system, const std::vector<os::TArgument>& arguments,
               os::TTextOutput& out, const std::string& moduleName) {
  const int status = RunReported(system, arguments, out, moduleName);
  // A window made for this run alone closes with it: the user gets to read it first. An
  // interrupted run was asked to end, and does so at once.
  if (status != kInterrupted && system.ConsoleIsOwn()) {
    system.WriteStderr(std::string("Press any key to close this window.") + os::LineEnd());
    system.WaitForKey();
  }
  return status;
}

}  // namespace tool
