/*
 * Decides once, before writing, whether changes are committed; the same answer later drives the
 * cleanup.
 */
#include "CommitRule.h"

namespace tool {

bool MayCommit(const TCommandContext& context, bool errorsToCome) {
  if (!context.Options.Has(TOption::AllOrNothing))
    return true;
  // Add and delete print their lines after committing, so ReportedError alone would miss those
  // ERROR lines.
  return !errorsToCome && !context.Out.ReportedError();
}

bool CommitIfAllowed(TCommandContext& context, bool errorsToCome,
                     const std::function<void()>& commit) {
  const bool allowed = MayCommit(context, errorsToCome);
  // An allowed dry run skips the commit yet returns true, so EndOfCommit stays silent.
  if (allowed && !context.Archive.Dry())
    commit();
  return allowed;
}

void EndOfCommit(TCommandContext& context, bool allowed) {
  if (allowed)
    return;
  if (context.Mode.Access == archive::TArchiveAccess::Create)
    context.Archive.RemoveCreated();
  context.Out.WriteLine(kNothingCommitted);
}

}  // namespace tool
