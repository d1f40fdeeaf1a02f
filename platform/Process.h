// The start of the program: what the platform hands a process before anything runs.
#pragma once

#include <string>
#include <vector>

namespace os {

// Makes the process safe to run before anything is opened: a closed pipe must fail a
// write, not kill the process, and archive files must never land on a closed standard
// descriptor.
void PrepareProcess();
// One argument as the tool works with it: its text (UTF-8 on Windows, where the system
// holds the command line in UTF-16; the bytes given on POSIX). An argument that the text
// cannot hold whole (an unpaired surrogate on Windows) is not `Exact`, and its `Text` is
// fit only to be shown.
struct TArgument {
  std::string Text;
  bool Exact = true;
  // Text is no text but a stored name's own bytes: an item of a --null list of names,
  // which --names --null printed exactly and which needs no code page to name its entry.
  bool Stored = false;
};

// The program's arguments after its own name, as the platform splits them, with empty
// arguments dropped.
std::vector<TArgument> ProgramArguments(int argc, char** argv);
// The file-name part of the program's own path.
std::string ProgramName(const char* argv0);

}  // namespace os
