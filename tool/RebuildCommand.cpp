// Packs the IMG file so that it holds only the sectors entries cover.
#include "Commands.h"
#include "Requests.h"

namespace tool {

void RunRebuildCommand(TCommandContext& context) {
  archive::TVYX3Archive& archive = context.Archive;
  if (context.TypedCount > 2) {
    context.Out.WriteLine("ERROR: Too Many Parameters Specified");
    return;
  }
  context.ShowUsage = false;
  archive::TRebuildOutcome outcome;
  std::string cause;
  try {
    outcome = archive.Rebuild();
  } catch (const os::EInterrupted&) {
    throw;
  } catch (const os::Exception& failure) {
    cause = failure.Message();
  } catch (const std::bad_alloc&) {
    cause = "Out of memory";
  }
  if (!cause.empty()) {
    context.Out.WriteLine("ERROR: Cannot Rebuild Archive: " + cause);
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
