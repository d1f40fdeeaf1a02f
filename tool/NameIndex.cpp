#include "NameIndex.h"

#include "NameRules.h"

void TNameIndex::CatchUp() {
  TArchiveEntry entry;
  for (std::int32_t count = archive_.EntryCount(); indexedCount_ < count; ++indexedCount_) {
    archive_.GetEntry(indexedCount_, entry);
    positionsByName_[FoldedName(EntryNameView(entry.Name))].push_back(indexedCount_);
  }
}

std::vector<std::int32_t> TNameIndex::Find(const std::string& requested) {
  // No entry name text is longer than a name field.
  if (requested.size() > NameLength)
    return {};
  if (!indexed_ && scans_ < kScansBeforeIndexing) {
    ++scans_;
    std::vector<std::int32_t> found;
    TArchiveEntry entry;
    for (std::int32_t i = 0, count = archive_.EntryCount(); i < count; ++i) {
      archive_.GetEntry(i, entry);
      if (SameName(requested, EntryNameView(entry.Name)))
        found.push_back(i);
    }
    return found;
  }
  if (!indexed_) {
    positionsByName_.reserve(static_cast<std::size_t>(archive_.EntryCount()));
    indexed_ = true;
  }
  CatchUp();
  auto it = positionsByName_.find(FoldedName(requested));
  return it == positionsByName_.end() ? std::vector<std::int32_t>() : it->second;
}
