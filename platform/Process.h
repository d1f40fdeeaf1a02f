// The start of the program: what the platform hands a process before anything runs.
#pragma once

#include <string>
#include <vector>

namespace os {

// Makes the process safe to run before anything is opened: a closed pipe must fail a
// write, not kill the process, and archive files must never land on a closed standard
// descriptor.
void PrepareProcess();
// The program's arguments after its own name, as the platform splits them, with empty
// arguments dropped.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// The file-name part of the program's own path.
std::string ProgramName(const char* argv0);

}  // namespace os
