// Undoes the last change of add, delete or rename: the pair becomes what it was before
// that run, byte for byte, where what the run kept beside the pair vouches for it.
#include "Commands.h"

namespace tool {

void RunUndoCommand(TCommandContext& context) {
  context.ShowUsage = false;
  archive::TArchivePair::TUndoOutcome outcome;
  if (const std::optional<TFailureCause> failure =
          GuardedStep(context.Archive.ImgPath(), [&] { outcome = context.Archive.Undo(); })) {
    context.Out.WriteFailure("ERROR: Cannot Undo Last Change", *failure);
    return;
  }
  if (!outcome.Undone) {
    context.Out.WriteFailure("ERROR: Nothing To Undo", TFailureCause{outcome.Path, outcome.Reason});
    return;
  }
  context.Out.WriteLine("SUCCESS: Last Change Undone");
}

}  // namespace tool
