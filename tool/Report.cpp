/*
 * Passes report lines to the wrapped output, keeps them apart from the progress line and notes
 * whether an ERROR line went by. WriteLine, WriteLines and Advance each end in FlushIfDue, so
 * buffered lines move on even while a long step reports only progress. Failure reasons go to
 * standard error through WriteNotice.
 */
#include "Report.h"

#include "LineEnd.h"
#include "ShownText.h"

namespace tool {

namespace {

// How long a line may wait in the buffer while the run goes on.
constexpr std::int64_t kFlushInterval = 1000;

}  // namespace

TFailureCause CauseOf(const os::Exception& failure, const std::string& subject) {
  const os::TStatus& cause = failure.Cause();
  // An exception without a failed status has only its own message, which then serves as the reason
  // too.
  if (cause.Ok())
    return {subject, failure.Message(), failure.Message()};
  return {cause.Path().empty() ? subject : cause.Path(), cause.Message(), failure.Message()};
}

void TReportOutput::WriteLine(const std::string& text) {
  // Only this path sets the flag that ReportedError returns; WriteLines does not look at its text.
  if (text.compare(0, 7, "ERROR: ") == 0)
    reportedError_ = true;
  if (sharesScreen_)
    progress_.Clear();
  out_.WriteLine(ShownText(text));
  FlushIfDue(system_.MonotonicMilliseconds());
}

void TReportOutput::WriteLines(std::string_view lines) {
  if (sharesScreen_)
    progress_.Clear();
  out_.WriteLines(lines);
  FlushIfDue(system_.MonotonicMilliseconds());
}

void TReportOutput::Flush() {
  out_.Flush();
  // Read after the flush, so the time a slow one takes does not count towards the next interval.
  flushedAt_ = system_.MonotonicMilliseconds();
}

void TReportOutput::FlushIfDue(std::int64_t now) {
  if (now - flushedAt_ < kFlushInterval)
    return;
  out_.Flush();
  flushedAt_ = now;
}

void TReportOutput::Advance(std::int64_t entries, std::int64_t bytes) {
  const std::int64_t now = system_.MonotonicMilliseconds();
  progress_.Advance(entries, bytes, now);
  FlushIfDue(now);
}

void TReportOutput::WriteFailure(const std::string& line, const TFailureCause& cause) {
  WriteLine(line);
  WriteNotice(cause);
}

bool AnyError(const std::vector<TPendingLine>& lines) {
  for (const TPendingLine& line : lines) {
    if (line.Text.compare(0, 7, "ERROR: ") == 0)
      return true;
  }
  return false;
}

void TReportOutput::WritePending(const std::vector<TPendingLine>& lines) {
  for (const TPendingLine& line : lines) {
    if (line.Cause)
      WriteFailure(line.Text, *line.Cause);
    else
      WriteLine(line.Text);
  }
}

void TReportOutput::WriteNotice(const TFailureCause& cause) {
  // The order matters: buffered lines go out before the reason. The progress line is cleared
  // whatever sharesScreen_ says, because the notice itself goes to standard error.
  Flush();
  progress_.Clear();
  system_.WriteStderr("Kestovar: " + ShownText(cause.Subject) + ": " + ShownText(cause.Reason) +
                      os::LineEnd());
}

}  // namespace tool
