#include "Report.h"

#include "LineEnd.h"
#include "ShownText.h"

namespace tool {

TFailureCause CauseOf(const os::Exception& failure, const std::string& subject) {
  const os::TStatus& cause = failure.Cause();
  if (cause.Ok())
    return {subject, failure.Message(), failure.Message()};
  return {cause.Path().empty() ? subject : cause.Path(), cause.Message(), failure.Message()};
}

void TReportOutput::WriteLine(const std::string& text) {
  if (text.compare(0, 7, "ERROR: ") == 0)
    reportedError_ = true;
  out_.WriteLine(ShownText(text));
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
  out_.Flush();
  system_.WriteStderr("Kestovar: " + ShownText(cause.Subject) + ": " + ShownText(cause.Reason) +
                      os::LineEnd());
}

}  // namespace tool
