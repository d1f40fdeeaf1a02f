// Packs the IMG file so that it holds only the sectors entries cover.
#include "Commands.h"
#include "Requests.h"

namespace tool {

void RunRebuildCommand(TCommandContext& context) {
  archive::TVYX3Archive& archive = context.Archive;
  context.ShowUsage = false;
  archive::TRebuildOutcome outcome;
  if (const std::optional<TFailureCause> failure =
          GuardedStep(archive.ImgPath(), [&] { outcome = archive.Rebuild(); })) {
    context.Out.WriteLine("ERROR: Cannot Rebuild Archive: " + failure->Message);
    return;
  }
  if (outcome.PastTheEnd) {
    // Data that is not all there cannot be moved whole: nothing was written.
    std::string scratch;
    context.Out.WriteLine("ERROR: Cannot Rebuild Archive: " +
                          std::string(EntryText(*outcome.PastTheEnd, scratch)));
    return;
  }
  context.Out.WriteLine("SUCCESS: Archive Rebuilt: " + std::to_string(outcome.Freed) +
                        " Sectors Freed");
}

}  // namespace tool
