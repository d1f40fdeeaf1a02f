#include "VyxArchive.h"

namespace archive {

TVYX3Archive::TVYX3Archive(os::TSystem& system, const std::string& FileName, TArchiveAccess access)
    : OpenedImgPath(FileName), Pair(system, FileName, access), Table(Pair) {}

TVYX3Archive::~TVYX3Archive() {
  // Data appended for entries that never reached the DIR file is cut off again.
  if (Table.HasAppended())
    Pair.DropUncommittedData();
}

void TVYX3Archive::ExtractEntry(const TArchiveEntry& entry, os::TFileStream& target) {
  if (entry.Size == 0)
    return;
  os::TFileStream& img = Pair.Img();
  img.Seek(SectorsToBytes(entry.Offset));
  target.CopyFrom(img, SectorsToBytes(entry.Size));
}

std::vector<TArchiveEntry> TVYX3Archive::FindByName(std::string_view requested) const {
  return Table.Find({{TLookup::TKind::Name, requested}}).front();
}

std::int64_t TVYX3Archive::ImgSectorCount() const {
  return (Pair.Img().Size() + SectorSize - 1) / SectorSize;
}

}  // namespace archive
