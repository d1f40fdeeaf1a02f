// The requested names of one lookup, for looking up every entry of a large table among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace archive {

// Keys are names compared as SameName compares them; the index keeps views of them, so the
// strings must outlive it. Deleting 50,000 names from a table of a million entries looks up
// a million names, most of them not there: a flat open-addressing table of each key's hash
// and number, at most half full, turns such a name away at the first slot or two it reads,
// where a node-based map walks a chain of pointers first.
class TNameIndex {
 public:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  // Room for up to `mostKeys` keys.
  explicit TNameIndex(std::size_t mostKeys);
  // The number of the key that is the same name as `key`, which is added first if there is
  // none yet; keys are numbered from 0 in the order they were first added. At most
  // `mostKeys` keys may be added.
  std::size_t Add(std::string_view key);
  // The number of the key that `text` is the same name as, or kNotFound.
  std::size_t Find(std::string_view text) const;
  std::size_t KeyCount() const { return keys_.size(); }

 private:
  struct TSlot {
    std::uint32_t Hash = 0;
    std::uint32_t Key = 0;  // the key's number + 1; 0 marks an empty slot
  };
  // Looks for the key that is the same name as `name`, whose hash is given; returns the
  // slot holding it or the empty slot where it would go.
  std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;

  std::vector<TSlot> slots_;
  std::size_t mask_ = 0;
  std::vector<std::string_view> keys_;
};

}  // namespace archive
