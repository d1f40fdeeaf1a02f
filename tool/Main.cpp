#include "Os.h"
#include "ProgramRun.h"
#include "TextOutput.h"

int main(int argc, char** argv) {
  os::PrepareProcess();
  TConsoleOutput out;
  return RunProgram(os::ProgramArguments(argc, argv), out,
                    os::ProgramName(argc > 0 ? argv[0] : nullptr), os::WriteStderr);
}
