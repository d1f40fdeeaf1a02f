// Whether a writing run may commit what it changed, decided here for every writing mode:
// a dry run never writes, and under --all-or-nothing a run commits only if it printed no
// ERROR line. A writing command commits through CommitIfAllowed, prints its lines, and
// ends with EndOfCommit.
#pragma once

#include <functional>

#include "Commands.h"

namespace tool {

// What a run under --all-or-nothing prints last when it withholds its commit.
constexpr const char* kNothingCommitted = "ERROR: Nothing Committed: --all-or-nothing";

// Whether the run may commit: always, but under --all-or-nothing only when no ERROR line
// was printed and none is to come (`errorsToCome`: the command holds lines it prints once
// the commit is made). A dry run decides the same, so that its lines are the real run's;
// it just writes nothing either way.
bool MayCommit(const TCommandContext& context, bool errorsToCome);

// Runs `commit` where MayCommit allows and the run is not dry, and returns MayCommit's
// answer, which the command hands to EndOfCommit once it has printed its lines. A failure
// of `commit` is not guarded: it is the run's.
bool CommitIfAllowed(TCommandContext& context, bool errorsToCome,
                     const std::function<void()>& commit);

// After the command's lines: where the commit was withheld (`allowed` false), removes the
// pair that a create made, which would otherwise refuse the very create that is to follow
// once the errors are mended, and prints kNothingCommitted.
void EndOfCommit(TCommandContext& context, bool allowed);

}  // namespace tool
