// The run's report: every line goes to standard output as before, an ERROR line whose text
// does not say why is followed by the reason on standard error, and the run remembers
// whether anything failed, which its exit status tells a script. Every line shows the names
// and paths it carries with their control bytes as `?` (ShownText), so no line can hold
// more than one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Exceptions.h"
#include "Progress.h"
#include "System.h"
#include "TextOutput.h"

namespace tool {

// Why a step failed: the path or name it concerned and the reason, in the system's own
// words where the system gave some.
struct TFailureCause {
  std::string Subject;
  std::string Reason;
  // The failure's whole message, which names the operation and the file too; empty where
  // the cause was made up by the tool.
  std::string Message = {};
};

// What a name that no stored name can spell is refused for.
constexpr const char* kNotInCodePage =
    "Holds characters that the ANSI code page cannot hold exactly";
// What an argument that the platform could not hand over whole is refused for.
constexpr const char* kNotWholeText = "Holds a character that is not valid text";

// The cause of a failure of the Exception family: the file the system named, else
// `subject`; the system's words, else the failure's message.
TFailureCause CauseOf(const os::Exception& failure, const std::string& subject);

// A line that a writing command holds back until its commit, with the cause of an ERROR
// line that does not give it.
struct TPendingLine {
  std::string Text;
  std::optional<TFailureCause> Cause;
};

// Whether any of the lines is an ERROR line.
bool AnyError(const std::vector<TPendingLine>& lines);

// Lines held back in a buffer go out at the first line or step of the work that comes a
// second or more after they last did, so that a reader at the other end of a pipe sees a
// long run move.
class TReportOutput : public os::TTextOutput {
 public:
  // `toStandardError` where `out` writes to standard error, so that its lines meet the
  // progress line wherever they go.
  TReportOutput(os::TTextOutput& out, os::TSystem& system, bool toStandardError = false)
      : out_(out),
        system_(system),
        sharesScreen_(toStandardError || system.StdoutIsConsole()),
        flushedAt_(system.MonotonicMilliseconds()),
        progress_(system, flushedAt_) {}
  void WriteLine(const std::string& text) override;
  // Blocks of lines that are never ERROR lines; their writer has shown their names
  // already (ShownText).
  void WriteLines(std::string_view lines) override;
  void Flush() override;
  // What a command has ahead of it, in entries and bytes (negative where not known), and
  // each step of it done: the progress line, where standard error is a terminal.
  void BeginProgress(std::int64_t entries, std::int64_t bytes) { progress_.Begin(entries, bytes); }
  void Advance(std::int64_t entries, std::int64_t bytes);
  // Takes the progress line off the screen, as the end of the run does.
  void ClearProgress() { progress_.Clear(); }
  // An ERROR line, then "Kestovar: subject: reason" on standard error. Standard output is
  // passed on first, so that where both streams reach one place the reason follows its
  // line.
  void WriteFailure(const std::string& line, const TFailureCause& cause);
  // Each line, with its cause where it has one.
  void WritePending(const std::vector<TPendingLine>& lines);
  // Only the reason, for something the run met and left alone without failing for it.
  void WriteNotice(const TFailureCause& cause);
  bool ReportedError() const { return reportedError_; }

 private:
  // Passes on what the buffer holds where it has waited a second.
  void FlushIfDue(std::int64_t now);

  os::TTextOutput& out_;
  os::TSystem& system_;
  bool reportedError_ = false;
  // Whether report lines reach the screen the progress line is on, which must make way for
  // them; lines into a file leave it standing.
  bool sharesScreen_;
  std::int64_t flushedAt_;
  TProgress progress_;
};

}  // namespace tool
