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
  const std::size_t mask = last_.size() - 1;
  for (std::size_t slot = HashFolded(name) & mask;; slot = (slot + 1) & mask) {
    if (last_[slot] == kEmpty || SameName(name, NameAt(last_[slot])))
      return slot;
  }
}

void TNameIndex::Insert(std::int32_t position) {
  const std::size_t slot = SlotOf(NameAt(position));
  const std::size_t p = static_cast<std::size_t>(position);
  if (last_[slot] == kEmpty) {
    next_[p] = position;
    ++groups_;
  } else {
    const std::size_t last = static_cast<std::size_t>(last_[slot]);
    next_[p] = next_[last];
    next_[last] = position;
  }
  last_[slot] = position;
}

void TNameIndex::Rehash(std::size_t slotCount) {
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
  std::size_t wanted = last_.empty() ? 16 : last_.size();
  while (wanted < static_cast<std::size_t>(count) * 2)
    wanted *= 2;
  if (wanted != last_.size())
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
  if (last_.empty())
    return found_;
  const std::int32_t last = last_[SlotOf(requested)];
  if (last == kEmpty)
    return found_;
  std::int32_t p = last;
  do {
    p = next_[static_cast<std::size_t>(p)];
    found_.push_back(p);
  } while (p != last);
  return found_;
}
