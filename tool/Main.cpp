#include "Process.h"
#include "ProgramRun.h"
#include "System.h"
#include "TextOutput.h"

int main(int argc, char** argv) {
  os::PrepareProcess();
  os::TSystem& system = os::PlatformSystem();
  TConsoleOutput out(system);
  return RunProgram(system, os::ProgramArguments(argc, argv), out,
                    os::ProgramName(argc > 0 ? argv[0] : nullptr));
}
