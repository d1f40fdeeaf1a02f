#include "NameIndex.h"

#include "EntryNames.h"

namespace archive {

namespace {

// FNV-1a over the bytes as SameName compares them, so that names that are the same hash
// alike.
std::uint32_t HashOf(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name)
    hash = (hash ^ static_cast<unsigned char>(FoldedLetter(c))) * 16777619u;
  return hash;
}

}  // namespace

TNameIndex::TNameIndex(std::size_t mostKeys) {
  // At most half full, so that a miss stays short.
  std::size_t size = 16;
  while (size < 2 * mostKeys)
    size *= 2;
  slots_.resize(size);
  mask_ = size - 1;
  keys_.reserve(mostKeys);
}

std::size_t TNameIndex::SlotOf(std::string_view name, std::uint32_t hash) const {
  std::size_t slot = hash & mask_;
  while (slots_[slot].Key != 0 &&
         (slots_[slot].Hash != hash || !SameName(keys_[slots_[slot].Key - 1], name)))
    slot = (slot + 1) & mask_;
  return slot;
}

std::size_t TNameIndex::Add(std::string_view key) {
  const std::uint32_t hash = HashOf(key);
  const std::size_t slot = SlotOf(key, hash);
  if (slots_[slot].Key != 0)
    return slots_[slot].Key - 1;
  keys_.push_back(key);
  slots_[slot] = {hash, static_cast<std::uint32_t>(keys_.size())};
  return keys_.size() - 1;
}

std::size_t TNameIndex::Find(std::string_view text) const {
  const std::size_t slot = SlotOf(text, HashOf(text));
  return slots_[slot].Key == 0 ? kNotFound : slots_[slot].Key - 1;
}

}  // namespace archive
