// Packs the IMG file so that it holds only the sectors entries cover.
#include "Commands.h"
#include "NameText.h"

void RunRebuildCommand(TCommandContext& context) {
  TVYX3Archive& archive = context.Archive;
  if (context.TypedCount > 2) {
    context.Out.WriteLine("ERROR: Too Many Parameters Specified");
    return;
  }
  context.ShowUsage = false;
  // Data that is not all there cannot be moved whole: nothing is written then.
  const std::int32_t past = archive.FirstEntryPastTheEnd();
  if (past >= 0) {
    std::string scratch;
    context.Out.WriteLine("ERROR: Cannot Rebuild Archive: " +
                          std::string(os::TextFromName(archive.EntryName(past), scratch)));
    return;
  }
  std::int64_t freed = 0;
  std::string cause;
  try {
    freed = archive.Rebuild();
  } catch (const Exception& failure) {
    cause = failure.Message();
  } catch (const std::bad_alloc&) {
    cause = "Out of memory";
  }
  if (!cause.empty()) {
    context.Out.WriteLine("ERROR: Cannot Rebuild Archive: " + cause);
    return;
  }
  context.Out.WriteLine("SUCCESS: Archive Rebuilt: " + std::to_string(freed) + " Sectors Freed");
}
