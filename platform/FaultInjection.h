// A seam for tests: makes the k-th file operation of one kind fail, so that every failure
// point of a command can be tried in turn. Off unless a test arms it.
#pragma once

#include <cstdint>

namespace fault {

enum class TKind {
  None,
  OpenRefused,   // the k-th open or create fails
  ShortRead,     // the k-th read delivers half of what was asked
  ReadError,     // the k-th read delivers nothing
  ShortWrite,    // the k-th write takes half of what was given
  WriteError,    // the k-th write takes nothing
  SetSizeFails,  // the k-th length change fails
};

// Arms the seam: the `failAt`-th operation of the kind's category (1-based) fails.
// Resets the counters.
void Arm(TKind kind, std::int64_t failAt);
void Disarm();
// How many operations of the armed kind's category were seen since Arm.
std::int64_t OperationsSeen();
// Whether the armed failure has been delivered.
bool Fired();

enum class TOperation { Open, Read, Write, SetSize };
// Called by the file stream before each operation; returns the failure to simulate.
TKind Check(TOperation operation);

}  // namespace fault
