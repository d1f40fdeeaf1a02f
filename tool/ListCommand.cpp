// Shows what an archive holds: one line per entry in directory order, then how much of the
// IMG file the entries cover. The pair is only read.
//
// Under --names only the names go to standard output, for a script to read back: one a
// line as a line shows them, or (--null) each name's bytes exactly, ended by a NUL. The
// driver then sends nothing but the ERROR lines, to standard error.
#include <cstring>

#include "Commands.h"
#include "EntryNames.h"
#include "Exceptions.h"
#include "LineBlock.h"
#include "LineEnd.h"
#include "Requests.h"
#include "SectorCoverage.h"
#include "ShownText.h"

namespace tool {

namespace {

// The longest line: two fields of 10, three blanks, a name of 24 bytes as text (three bytes
// a character at the most, where a name is converted from its code page), a line end of at
// most two bytes.
constexpr std::size_t kMaxLineLength = 10 + 1 + 10 + 2 + 3 * archive::NameLength + 2;

// The numbers 00 to 99 as two characters each. A list of a million entries formats two
// million numbers, and taking their digits two at a time halves the divisions.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `value` in decimal, right-aligned in the 10 characters at `field`, as many as a 32-bit
// number needs.
void PutRightAligned(char* field, std::uint32_t value) {
  std::memcpy(field, "          ", 10);
  char* at = field + 10;
  while (value >= 100) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * value, 2);
  } else {
    *--at = static_cast<char>('0' + value);
  }
}

// A stored name as a line shows it, at `to`, which has room for a whole name field at the
// least; returns its end. A plain name is its own text on every platform and holds no
// control byte: its whole field is copied, and the line goes on where the name ends.
char* PutShownName(char* to, const unsigned char* record, std::string& scratch) {
  const unsigned char* field = record + archive::NameOffset;
  const std::size_t plain = archive::PlainNameLength(field);
  if (plain != archive::kNotPlain) {
    std::memcpy(to, field, archive::NameLength);
    return to + plain;
  }
  archive::TArchiveEntry entry;
  archive::DecodeRecord(record, entry);
  const std::string_view name = EntryText(entry, scratch);
  return CopyShown(to, name.data(), name.size());
}

// First sector and length in sectors of the record at `record`, each right-aligned in 10
// characters, then the name as a line shows it and `lineEnd`, at `line`; returns where the
// line ends.
char* PutListLine(char* line, const unsigned char* record, std::string& scratch,
                  std::string_view lineEnd) {
  PutRightAligned(line, archive::LoadLittleEndian32(record));
  PutRightAligned(line + 11, archive::LoadLittleEndian32(record + 4));
  line[10] = ' ';
  line[21] = ' ';
  line[22] = ' ';
  char* end = PutShownName(line + 23, record, scratch);
  std::memcpy(end, lineEnd.data(), lineEnd.size());
  return end + lineEnd.size();
}

void ReportNotFound(TCommandContext& context, const std::vector<const TRequest*>& notFound) {
  for (const TRequest* request : notFound) {
    const std::string name(request->Shown);
    if (request->Exact)
      context.Out.WriteLine("ERROR: Not Found In Archive: " + name);
    else
      context.Out.WriteFailure("ERROR: Not Found In Archive: " + name, {name, kNotInCodePage});
  }
}

// Names exactly as stored, each ended by a NUL, gathered into large writes to standard
// output: as bytes, since a name may hold any byte but NUL.
class TStoredNamesOutput {
 public:
  explicit TStoredNamesOutput(os::TSystem& system) : system_(system) {}
  void Write(std::string_view name) {
    pending_.append(name.data(), name.size());
    pending_ += '\0';
    if (pending_.size() >= kBlock)
      Flush();
  }
  void Flush() {
    const os::TStatus status = system_.WriteStdoutBytes(pending_.data(), pending_.size());
    pending_.clear();  // bytes that failed to go out are not tried again
    if (!status.Ok())
      os::RaiseFailure(status);
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  os::TSystem& system_;
  std::string pending_;
};

// The name of each entry whose index `wanted` lets through on standard output (see above).
template <typename TWanted>
void ListNamesOnly(TCommandContext& context, const TWanted& wanted) {
  if (context.Options.Has(TOption::Null)) {
    TStoredNamesOutput out(context.System);
    context.Archive.Table().ForEachEntry([&](const archive::TArchiveEntry& entry) {
      if (wanted(entry.Index))
        out.Write(archive::EntryNameView(entry.Name));
    });
    out.Flush();
    return;
  }
  os::TConsoleOutput standardOutput(context.System);
  TLineBlock lines(standardOutput, 3 * archive::NameLength + 2);
  std::string scratch;
  const std::string_view lineEnd = os::LineEnd();
  context.Archive.Table().ForEachRecordBatch([&](const unsigned char* records, std::int32_t first,
                                                 std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (!wanted(first + i))
        continue;
      char* end = PutShownName(
          lines.Next(), records + static_cast<std::size_t>(i) * archive::DirRecordSize, scratch);
      std::memcpy(end, lineEnd.data(), lineEnd.size());
      lines.Done(end + lineEnd.size());
    }
  });
  lines.Flush();
  standardOutput.Flush();
}

}  // namespace

void RunListCommand(TCommandContext& context) {
  context.ShowUsage = false;
  archive::TVYX3Archive& archive = context.Archive;
  const std::size_t count = static_cast<std::size_t>(archive.Table().EntryCount());
  const TRequests requests = RequestedNames(context.Arguments, context.Mode.FirstName,
                                            context.Options.Has(TOption::Literal));
  const std::vector<TRequest>& requested = requests.Items;
  // Without names every entry is listed; with names, each entry that any of them matches,
  // once. A list that holds no line gives names, none of them: it lists no entry.
  const bool all = !context.NamesTyped();
  std::vector<bool> listed(all ? 0 : count);
  std::vector<const TRequest*> notFound;
  if (!all) {
    const std::vector<std::vector<archive::TArchiveEntry>> found =
        FindRequested(archive, requested);
    for (std::size_t i = 0; i < requested.size(); ++i) {
      if (found[i].empty())
        notFound.push_back(&requested[i]);
      for (const archive::TArchiveEntry& entry : found[i])
        listed[static_cast<std::size_t>(entry.Index)] = true;
    }
  }
  if (context.Options.Has(TOption::Names)) {
    ListNamesOnly(context, [&](std::int32_t index) {
      return all || listed[static_cast<std::size_t>(index)];
    });
    ReportNotFound(context, notFound);
    return;
  }
  TLineBlock lines(context.Out, kMaxLineLength);
  std::int64_t shown = 0;
  // The sector counts describe the whole archive, whichever entries are listed: the
  // unreferenced sectors are what a rebuild would free.
  const std::int64_t imgSectors = archive.ImgSectorCount();
  archive::TSectorCoverage coverage(imgSectors);
  std::string scratch;
  const std::string_view lineEnd = os::LineEnd();
  archive.Table().ForEachRecordBatch([&](const unsigned char* records, std::int32_t first,
                                         std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
      const unsigned char* record = records + static_cast<std::size_t>(i) * archive::DirRecordSize;
      coverage.Add(archive::LoadLittleEndian32(record), archive::LoadLittleEndian32(record + 4));
      if (!all && !listed[static_cast<std::size_t>(first + i)])
        continue;
      lines.Done(PutListLine(lines.Next(), record, scratch, lineEnd));
      ++shown;
    }
  });
  lines.Flush();
  ReportNotFound(context, notFound);
  const std::int64_t referenced = coverage.Referenced();
  context.Out.WriteLine("SUCCESS: Listed " + std::to_string(shown) + " Entries, " +
                        std::to_string(referenced) + " Sectors Referenced, " +
                        std::to_string(imgSectors - referenced) + " Sectors Unreferenced");
}

}  // namespace tool
