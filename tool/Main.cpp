#include "Interrupts.h"
#include "Process.h"
#include "ProgramRun.h"
#include "System.h"
#include "TextOutput.h"

int main(int argc, char** argv) {
  os::PrepareProcess();
  os::TSystem& system = os::PlatformSystem();
  os::TConsoleOutput out(system);
  const int status = tool::RunProgram(system, os::ProgramArguments(argc, argv), out,
                                      os::ProgramName(argc > 0 ? argv[0] : nullptr));
  // An interrupt that came while a commit was being finished let the run go on to its
  // end; the program still ends as the user asked.
  if (status == tool::kInterrupted || os::InterruptArrived())
    os::EndAsInterrupted();
  return status;
}
