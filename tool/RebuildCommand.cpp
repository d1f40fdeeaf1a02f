// Packs the IMG file so that it holds only the sectors entries cover.
#include "Commands.h"
#include "Requests.h"

namespace tool {

namespace {

// The copy's steps on the progress line.
class TShownProgress : public archive::TRebuildProgress {
 public:
  explicit TShownProgress(TReportOutput& out) : out_(out) {}
  void Begin(std::int64_t entries, std::int64_t bytes) override {
    out_.BeginProgress(entries, bytes);
  }
  void Advance(std::int64_t entries, std::int64_t bytes) override { out_.Advance(entries, bytes); }

 private:
  TReportOutput& out_;
};

}  // namespace

void RunRebuildCommand(TCommandContext& context) {
  archive::TVYX3Archive& archive = context.Archive;
  context.ShowUsage = false;
  archive::TRebuildOutcome outcome;
  TShownProgress progress(context.Out);
  if (const std::optional<TFailureCause> failure =
          GuardedStep(archive.ImgPath(), [&] { outcome = archive.Rebuild(progress); })) {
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
