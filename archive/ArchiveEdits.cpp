// The operations that change an open archive: append, mark, purge.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "Exceptions.h"
#include "VyxArchive.h"

namespace {

constexpr std::int64_t kMaxSectorCount = std::numeric_limits<std::uint32_t>::max();
// Records are written straight from the table, a few megabytes a write.
constexpr std::size_t kRewriteChunkRecords = 65536;
// Sources up to one copy piece are appended through a buffer of this size.
constexpr std::size_t kSmallSource = TFileStream::kCopyPiece;

std::int64_t SectorsFor(std::int64_t bytes) {
  return (bytes + SectorSize - 1) / SectorSize;
}

// Puts back what a failed append may have changed. Best effort: the failure that got us
// here is the one the caller hears about.
void RestoreLength(TFileStream& stream, std::int64_t length) {
  try {
    if (stream.Size() != length)
      stream.SetSize(length);
  } catch (const Exception&) {
  }
}

}  // namespace

std::int64_t TVYX3Archive::KnownLength(TFileStream& stream, std::int64_t& known) {
  if (known < 0)
    known = stream.Size();
  return known;
}

void TVYX3Archive::AddEntry(const std::string& name, TFileStream& source) {
  const std::int64_t sourceLength = source.Size();
  const std::int64_t sectors = SectorsFor(sourceLength);
  // Until this append has succeeded, the lengths are asked of the files again next time.
  const std::int64_t oldImgLength = KnownLength(*ImgStream, ImgLength);
  ImgLength = -1;
  // An IMG file that does not end on a sector boundary gets the new data at the next one,
  // so every byte already in the file stays as it is.
  const std::int64_t offset = SectorsFor(oldImgLength);
  if (sectors > kMaxSectorCount || offset > kMaxSectorCount) {
    throw EOSError("Entry does not fit the archive format: \"" + name + "\"");
  }
  const std::int64_t oldDirLength = KnownLength(*DirStream, DirLength);
  DirLength = -1;
  // A trailing remainder is overwritten by the new record, which goes where the loader
  // expects record number (whole records).
  const std::int64_t recordPosition = oldDirLength / DirRecordSize * DirRecordSize;
  if (recordPosition / DirRecordSize >= std::numeric_limits<std::int32_t>::max()) {
    throw EOutOfMemory("Directory is full");
  }

  TArchiveEntry entry;
  entry.Offset = static_cast<std::uint32_t>(offset);
  entry.Size = static_cast<std::uint32_t>(sectors);
  std::memcpy(entry.Name, name.data(), std::min<std::size_t>(name.size(), NameLength));
  unsigned char record[DirRecordSize];
  EncodeRecord(entry, record);

  std::string remainder(static_cast<std::size_t>(oldDirLength - recordPosition), '\0');
  const bool small = sourceLength > 0 && sourceLength <= static_cast<std::int64_t>(kSmallSource);
  try {
    // Grown ahead, and geometrically, so that appending to the table cannot fail later.
    if (Records.Count() == Records.Capacity())
      Reserve(Records.Count() * 2 + 1);
    if (small && !SmallCopy)
      SmallCopy.reset(new unsigned char[kSmallSource]);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  if (!remainder.empty()) {
    DirStream->Seek(recordPosition);
    DirStream->ReadBuffer(&remainder[0], remainder.size());
  }

  if (sectors > 0 && !small) {
    try {
      ImgStream->SetSize((offset + sectors) * SectorSize);
    } catch (const Exception&) {
      RestoreLength(*ImgStream, oldImgLength);
      throw;
    }
  }
  bool dirTouched = false;
  try {
    if (small) {
      // A small source is one piece: read whole, then written with its zero padding in one
      // write that also extends the file, which costs fewer system calls per file than
      // growing the file and copying inside the kernel.
      const std::size_t bytes = static_cast<std::size_t>(sourceLength);
      const std::size_t padded = static_cast<std::size_t>(sectors) * SectorSize;
      source.ReadBuffer(SmallCopy.get(), bytes);
      std::memset(SmallCopy.get() + bytes, 0, padded - bytes);
      ImgStream->Seek(offset * SectorSize);
      ImgStream->WriteBuffer(SmallCopy.get(), padded);
    } else if (sourceLength > 0) {
      ImgStream->Seek(offset * SectorSize);
      ImgStream->CopyFrom(source, sourceLength, sourceLength);
    }
    DirStream->Seek(recordPosition);
    dirTouched = true;
    DirStream->WriteBuffer(record, sizeof record);
  } catch (const Exception&) {
    RestoreLength(*ImgStream, oldImgLength);
    if (dirTouched) {
      try {
        if (!remainder.empty()) {
          DirStream->Seek(recordPosition);
          DirStream->WriteBuffer(remainder.data(), remainder.size());
        }
      } catch (const Exception&) {
      }
      RestoreLength(*DirStream, oldDirLength);
    }
    throw;
  }
  std::memcpy(Records.Record(Records.Count()), record, sizeof record);
  Records.SetCount(Records.Count() + 1);
  ImgLength = sectors > 0 ? (offset + sectors) * SectorSize : oldImgLength;
  DirLength = recordPosition + DirRecordSize;
}

void TVYX3Archive::MarkDeleted(std::int32_t index) {
  CheckIndex(index);
  if (Marks.empty())
    Marks.assign((Records.Capacity() + 63) / 64, 0);
  const std::size_t i = static_cast<std::size_t>(index);
  Marks[i / 64] |= std::uint64_t(1) << (i % 64);
}

void TVYX3Archive::PurgeDeleted() {
  const std::size_t count = Records.Count();
  auto marked = [this](std::size_t i) { return (Marks[i / 64] >> (i % 64) & 1) != 0; };
  // The first and the last marked entry, skipping a word of unmarked ones at a time.
  std::size_t first = count, last = 0;
  const std::size_t words = std::min(Marks.size(), (count + 63) / 64);
  for (std::size_t w = 0; w < words && first == count; ++w) {
    if (Marks[w] != 0) {
      for (first = w * 64; !marked(first);)
        ++first;
    }
  }
  for (std::size_t w = words; w > 0 && first < count; --w) {
    if (Marks[w - 1] != 0) {
      for (last = w * 64 - 1; !marked(last);)
        --last;
      break;
    }
  }
  std::size_t kept = count;
  if (first < count) {
    // Compacted in place, run by run of surviving records, towards whichever end moves
    // fewer of them: the entries before the first mark, or those after the last. Either
    // way the table ends up in the same order; only the memory moved differs.
    if (last < count - first) {
      std::size_t end = last + 1;  // survivors gather below here
      for (std::size_t i = last + 1; i > 0;) {
        while (i > 0 && marked(i - 1))
          --i;
        std::size_t begin = i;
        while (begin > 0 && !marked(begin - 1))
          --begin;
        if (begin < i && end != i)
          std::memmove(Records.Record(end - (i - begin)), Records.Record(begin),
                       (i - begin) * DirRecordSize);
        end -= i - begin;
        i = begin;
      }
      kept = count - end;
      Records.DropFront(end);
    } else {
      kept = first;
      for (std::size_t i = first; i < count;) {
        while (i < count && marked(i))
          ++i;
        std::size_t end = i;
        while (end < count && !marked(end))
          ++end;
        if (end > i)
          std::memmove(Records.Record(kept), Records.Record(i), (end - i) * DirRecordSize);
        kept += end - i;
        i = end;
      }
      Records.SetCount(kept);
    }
  }
  Marks.clear();

  const std::int64_t newLength = static_cast<std::int64_t>(kept) * DirRecordSize;
  // Every surviving record only moves to a lower position, and records are written in
  // table order before the length is cut: a run stopped at any point leaves each
  // surviving record somewhere in the file.
  const std::int64_t oldLength = KnownLength(*DirStream, DirLength);
  DirLength = -1;
  if (first < kept)
    WriteRecords(first);
  if (oldLength != newLength)
    DirStream->SetSize(newLength);
  DirLength = newLength;
}

void TVYX3Archive::WriteRecords(std::size_t first) {
  DirStream->Seek(static_cast<std::int64_t>(first) * DirRecordSize);
  for (std::size_t i = first; i < Records.Count();) {
    const std::size_t count = std::min(Records.Count() - i, kRewriteChunkRecords);
    const unsigned char* records = Records.Record(i);
    const std::size_t bytes = count * DirRecordSize;
    const std::size_t written = DirStream->Write(records, bytes);
    if (written != bytes) {
      // A record written in part reads back as an entry nobody made: a mix of two names
      // pointing at another entry's data. Finish that one record if the file lets us, so
      // the directory holds only whole old and whole new records, then fail.
      const std::size_t partial = written % DirRecordSize;
      if (partial != 0)
        DirStream->Write(records + written, DirRecordSize - partial);
      throw EWriteError("Stream write error");
    }
    i += count;
  }
}
