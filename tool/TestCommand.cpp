// Tests the pair without changing it: one ERROR line for each fault found, with the entry
// or the file it concerns and the details on standard error; a pair without any gets one
// SUCCESS line that counts what it holds.
//
// The faults are those that opening a pair accepts and a later run trips over: a DIR file
// that ends in part of a record (the next change drops it), records past the end of the
// IMG file (their data cannot be read), records that share sectors, names the name rule
// cannot tell apart (only the last is extracted), names that extraction refuses on either
// platform, and what a cut left beside the pair.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "NameText.h"
#include "RecordCheck.h"
#include "SectorCoverage.h"

namespace tool {

namespace {

// The pair's own faults and each record's, in table order.
class TPairTest {
 public:
  explicit TPairTest(TCommandContext& context) : context_(context) {}

  void Fault(const std::string& line, const std::string& subject, const std::string& reason) {
    context_.Out.WriteFailure(line, {subject, reason});
    ++faults_;
  }
  // A fault whose reason standard error has shown already.
  void Fault(const std::string& line) {
    context_.Out.WriteLine(line);
    ++faults_;
  }

  void TestRecords() {
    archive::TVYX3Archive& archive = context_.Archive;
    records_.reserve(static_cast<std::size_t>(archive.Table().EntryCount()));
    archive.Table().ForEachEntry(
        [&](const archive::TArchiveEntry& entry) { records_.push_back(entry); });
    const std::int64_t imgBytes = archive.ImgSize();
    const archive::TRecordFindings findings = archive::CheckRecords(records_, imgBytes);
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const archive::TDirRecord& record = records_[i];
      // Most records have no fault: their name is only looked at, never copied.
      const std::string_view text = TextOf(i);
      if (const char* refusal = StoredNameRefusal(text))
        Fault("ERROR: Unsafe Name In Archive: ", i, std::string(": ") + refusal);
      if (findings.PastTheEnd[i])
        Fault("ERROR: Entry Past End Of Archive: ", i,
              " ends at byte " +
                  std::to_string(archive::SectorsToBytes(record.Offset) +
                                 archive::SectorsToBytes(record.Size)) +
                  "; the IMG file has " + std::to_string(imgBytes));
      if (const std::int32_t other = findings.Overlaps[i]; other != archive::kNoRecord) {
        const archive::TDirRecord& earlier = records_[static_cast<std::size_t>(other)];
        const std::int64_t end = std::min<std::int64_t>(
            std::int64_t{record.Offset} + record.Size, std::int64_t{earlier.Offset} + earlier.Size);
        Fault("ERROR: Overlapping Entry In Archive: ", i,
              " shares sectors " + std::to_string(record.Offset) + " to " +
                  std::to_string(end - 1) + " with " + Described(other));
      }
      if (const std::int32_t first = findings.NameOf[i]; first != archive::kNoRecord)
        Fault("ERROR: Duplicate Name In Archive: ", i, " has the name of " + Described(first));
    }
  }

  std::size_t Faults() const { return faults_; }
  const std::vector<archive::TDirRecord>& Records() const { return records_; }

 private:
  // The name text of record `i`, valid until the next call.
  std::string_view TextOf(std::size_t i) {
    return os::TextFromName(archive::EntryNameView(records_[i].Name), scratch_);
  }
  std::string Described(std::int32_t record) {
    return "record " + std::to_string(record) + " (" +
           std::string(TextOf(static_cast<std::size_t>(record))) + ")";
  }
  // The fault `line` of record `i`: the line names the entry, the reason (which follows the
  // record's number) the record too.
  void Fault(const std::string& line, std::size_t i, const std::string& reason) {
    const std::string name(TextOf(i));
    Fault(line + name, name, "Record " + std::to_string(i) + reason);
  }

  TCommandContext& context_;
  std::vector<archive::TDirRecord> records_;
  std::string scratch_;
  std::size_t faults_ = 0;
};

}  // namespace

void RunTestCommand(TCommandContext& context) {
  context.ShowUsage = false;
  archive::TVYX3Archive& archive = context.Archive;
  TPairTest test(context);
  const std::int64_t remainder = archive.DirSize() % archive::DirRecordSize;
  if (remainder != 0)
    test.Fault("ERROR: Partial Record In Directory: " + archive.DirPath(), archive.DirPath(),
               std::to_string(remainder) +
                   " bytes after the last whole record, which the next change drops");
  test.TestRecords();
  // What opening left alone beside the pair was reported with its reason then.
  for (const archive::TPairNotice& notice : archive.Notices())
    test.Fault("ERROR: Left Beside Archive: " + notice.Path);
  for (const archive::TPairNotice& left : archive.LeftForWriters())
    test.Fault("ERROR: Left Beside Archive: " + left.Path, left.Path, left.Reason);
  std::vector<std::string> temporaries;
  if (const std::optional<TFailureCause> failure =
          GuardedStep(archive.ImgPath(), [&] { temporaries = archive.TemporaryFilesBeside(); })) {
    context.Out.WriteFailure("ERROR: Cannot Test Archive: " + archive.ImgPath(), *failure);
    return;
  }
  for (const std::string& path : temporaries)
    test.Fault("ERROR: Left Beside Archive: " + path, path,
               "A run of this tool was writing it when it was cut off, unless one is writing "
               "it now; no run reads it");
  if (test.Faults() > 0)
    return;
  const std::int64_t imgSectors = archive.ImgSectorCount();
  archive::TSectorCoverage coverage(imgSectors);
  for (const archive::TDirRecord& record : test.Records())
    coverage.Add(record.Offset, record.Size);
  const std::int64_t referenced = coverage.Referenced();
  context.Out.WriteLine("SUCCESS: Archive Tested: " + std::to_string(test.Records().size()) +
                        " Entries, " + std::to_string(referenced) + " Sectors Referenced, " +
                        std::to_string(imgSectors - referenced) + " Sectors Unreferenced");
}

}  // namespace tool
