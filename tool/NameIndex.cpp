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

std::string_view TNameIndex::NameAt(std::int32_t position) const {
  return EntryNameView(archive_.NameField(position));
}

std::size_t TNameIndex::SlotOf(std::string_view name) const {
  const std::size_t mask = first_.size() - 1;
  for (std::size_t slot = HashFolded(name) & mask;; slot = (slot + 1) & mask) {
    if (first_[slot] == kEmpty)
      return slot;
    if (SameName(name, NameAt(first_[slot])))
      return slot;
  }
}

void TNameIndex::Insert(std::int32_t position) {
  const std::size_t slot = SlotOf(NameAt(position));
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

const std::vector<std::int32_t>& TNameIndex::Find(std::string_view requested) {
  found_.clear();
  // No entry name text is longer than a name field.
  if (requested.size() > NameLength)
    return found_;
  if (!indexed_ && scans_ < kScansBeforeIndexing) {
    ++scans_;
    const TNameMatcher matcher(requested);
    for (std::int32_t i = 0, count = archive_.EntryCount(); i < count; ++i) {
      if (matcher.Matches(archive_.NameField(i)))
        found_.push_back(i);
    }
    return found_;
  }
  indexed_ = true;
  CatchUp();
  if (first_.empty())
    return found_;
  const std::size_t slot = SlotOf(requested);
  for (std::int32_t p = first_[slot]; p != kEmpty; p = next_[static_cast<std::size_t>(p)])
    found_.push_back(p);
  return found_;
}
