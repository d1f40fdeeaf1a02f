#include "NameIndex.h"

#include "NameRules.h"

namespace {

// FNV-1a over the name with ASCII letters folded, so SameName names hash alike.
std::size_t HashFolded(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

}  // namespace

std::string_view TNameIndex::NameAt(std::int32_t position, TArchiveEntry& entry) const {
  archive_.GetEntry(position, entry);
  return EntryNameView(entry.Name);
}

std::size_t TNameIndex::SlotOf(std::string_view name) const {
  const std::size_t mask = first_.size() - 1;
  TArchiveEntry entry;
  for (std::size_t slot = HashFolded(name) & mask;; slot = (slot + 1) & mask) {
    if (first_[slot] == kEmpty)
      return slot;
    // The entry is a local copy, so the view stays valid for the comparison.
    if (SameName(name, NameAt(first_[slot], entry)))
      return slot;
  }
}

void TNameIndex::Insert(std::int32_t position) {
  TArchiveEntry entry;
  const std::size_t slot = SlotOf(NameAt(position, entry));
  if (first_[slot] == kEmpty) {
    first_[slot] = position;
    ++groups_;
  } else {
    next_[static_cast<std::size_t>(last_[slot])] = position;
  }
  last_[slot] = position;
  next_[static_cast<std::size_t>(position)] = kEmpty;
}

void TNameIndex::Rehash(std::size_t slotCount) {
  first_.assign(slotCount, kEmpty);
  last_.assign(slotCount, kEmpty);
  groups_ = 0;
  // Inserting in table order keeps every group in table order.
  for (std::int32_t position = 0; position < indexedCount_; ++position)
    Insert(position);
}

void TNameIndex::CatchUp() {
  const std::int32_t count = archive_.EntryCount();
  if (indexedCount_ == count)
    return;
  next_.resize(static_cast<std::size_t>(count));
  // At most half the slots in use keeps probe runs short.
  std::size_t wanted = first_.empty() ? 16 : first_.size();
  while (wanted < static_cast<std::size_t>(count) * 2)
    wanted *= 2;
  if (wanted != first_.size())
    Rehash(wanted);
  for (; indexedCount_ < count; ++indexedCount_)
    Insert(indexedCount_);
}

std::vector<std::int32_t> TNameIndex::Find(const std::string& requested) {
  // No entry name text is longer than a name field.
  if (requested.size() > NameLength)
    return {};
  std::vector<std::int32_t> found;
  if (!indexed_ && scans_ < kScansBeforeIndexing) {
    ++scans_;
    TArchiveEntry entry;
    for (std::int32_t i = 0, count = archive_.EntryCount(); i < count; ++i) {
      archive_.GetEntry(i, entry);
      if (SameName(requested, EntryNameView(entry.Name)))
        found.push_back(i);
    }
    return found;
  }
  indexed_ = true;
  CatchUp();
  if (first_.empty())
    return found;
  const std::size_t slot = SlotOf(requested);
  for (std::int32_t p = first_[slot]; p != kEmpty; p = next_[static_cast<std::size_t>(p)])
    found.push_back(p);
  return found;
}
