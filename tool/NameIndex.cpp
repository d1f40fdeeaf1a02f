#include "NameIndex.h"

#include <cstring>

#include "NameRules.h"

namespace {

// The name with ASCII letters folded, eight bytes at a time, so SameName names hash alike.
std::uint64_t HashFolded(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const std::size_t size = name.size();
  std::uint64_t hash = size;
  std::uint64_t word = 0;
  if (size >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::memcpy(&word, name.data() + i, 8);
      hash = (hash ^ FoldedWord(word)) * kMultiplier;
    }
    // The last bytes as the tail of the last eight: names of one length overlap alike.
    if (i < size) {
      std::memcpy(&word, name.data() + size - 8, 8);
      hash = (hash ^ FoldedWord(word)) * kMultiplier;
    }
  } else {
    for (std::size_t b = 0; b < size; ++b)
      word |= std::uint64_t(static_cast<unsigned char>(name[b])) << (8 * b);
    hash = (hash ^ FoldedWord(word)) * kMultiplier;
  }
  // The slot comes from the low bits, which a product alone leaves poorly mixed; the
  // high half, as the product left it, tells most other names apart.
  return hash ^ (hash >> 29 & 0xFFFFFFFFu) ^ (hash >> 47);
}

}  // namespace

std::string_view TNameIndex::NameAt(std::int32_t position) const {
  return EntryNameView(archive_.NameField(position));
}

std::size_t TNameIndex::SlotOf(std::string_view name, std::uint64_t hash) const {
  const std::size_t mask = last_.size() - 1;
  const std::uint64_t tag = hash >> 32 << 32;
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t content = last_[slot];
    if (content == kEmpty)
      return slot;
    if ((content >> 32 << 32) == tag && SameName(name, NameAt(PositionIn(content))))
      return slot;
  }
}

void TNameIndex::Insert(std::int32_t position) {
  const std::string_view name = NameAt(position);
  const std::uint64_t hash = HashFolded(name);
  const std::size_t slot = SlotOf(name, hash);
  const std::size_t p = static_cast<std::size_t>(position);
  if (last_[slot] == kEmpty) {
    next_[p] = position;
  } else {
    const std::size_t last = static_cast<std::size_t>(PositionIn(last_[slot]));
    next_[p] = next_[last];
    next_[last] = position;
  }
  last_[slot] = (hash >> 32 << 32) | static_cast<std::uint32_t>(position);
}

void TNameIndex::Rehash(std::size_t slotCount) {
  last_.assign(slotCount, kEmpty);
  // Inserting in table order keeps every group in table order.
  for (std::int32_t position = 0; position < indexedCount_; ++position)
    Insert(position);
}

void TNameIndex::CatchUp() {
  const std::int32_t count = archive_.EntryCount();
  if (indexedCount_ == count)
    return;
  next_.resize(static_cast<std::size_t>(count));
  // At most three slots in four in use keeps probe runs short, and the hash halves in the
  // slots keep a long run cheap; more slots would cost more in memory first touched.
  std::size_t wanted = last_.empty() ? 16 : last_.size();
  while (wanted / 4 * 3 < static_cast<std::size_t>(count))
    wanted *= 2;
  if (wanted != last_.size())
    Rehash(wanted);
  for (; indexedCount_ < count; ++indexedCount_)
    Insert(indexedCount_);
}

const std::vector<std::int32_t>& TNameIndex::Find(std::string_view requested) {
  found_.clear();
  requested = StoredNameText(requested);
  if (!indexed_ && scans_ < kScansBeforeIndexing) {
    ++scans_;
    const std::int32_t count = archive_.EntryCount();
    if (count > 0) {
      TNameMatcher(requested).Scan(archive_.NameField(0), TVYX3Archive::NameFieldStride, count,
                                   [this](std::int32_t i) { found_.push_back(i); });
    }
    return found_;
  }
  indexed_ = true;
  CatchUp();
  if (last_.empty())
    return found_;
  const std::uint64_t content = last_[SlotOf(requested, HashFolded(requested))];
  if (content == kEmpty)
    return found_;
  const std::int32_t last = PositionIn(content);
  std::int32_t p = last;
  do {
    p = next_[static_cast<std::size_t>(p)];
    found_.push_back(p);
  } while (p != last);
  return found_;
}
