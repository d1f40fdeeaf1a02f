// The states a power cut could leave on disk, built from a recorded log of file
// operations in the way ALICE and CrashMonkey explore them for file systems.
//
// The model: what a completed sync covered is kept (a file's writes and length changes
// before a sync of that file; creates, renames and removes before a sync of their folder).
// Of everything else, any part may have reached the disk or not, independently: each 4 KiB
// block of a write, the growth of the file by a write, a length change, a create, a rename
// or a remove. Whatever parts are kept are applied in the order they were issued.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RecordingSystem.h"

namespace test {

// Names below the root with their bytes, as a cut left them.
using TDiskImage = std::map<std::string, std::string>;
// Names below the root with the file each one is (the recording's numbers).
using TDiskFiles = std::map<std::string, int>;

class TCrashStates {
 public:
  TCrashStates(std::map<std::string, std::string> initial, std::map<std::string, int> files,
               std::vector<TFileOperation> log);

  std::size_t Operations() const { return log_.size(); }
  // Cut after the first `count` operations: only what was synced by then is kept, plus each
  // other part for which `keep` says so (it is asked once per part, in order). `files`,
  // where given, learns which file stands at each name.
  TDiskImage Cut(std::size_t count, const std::function<bool()>& keep,
                 TDiskFiles* files = nullptr) const;
  TDiskImage Issued(std::size_t count) const {
    return Cut(count, [] { return true; });
  }
  TDiskImage SyncedOnly(std::size_t count) const {
    return Cut(count, [] { return false; });
  }

  // Calls `check` on every distinct state of: every prefix as issued and as synced, then
  // random cuts with random parts kept, until `wanted` distinct states have been checked
  // or many more tries than that found nothing new. Returns how many were checked.
  std::size_t Explore(std::size_t wanted, std::uint32_t seed,
                      const std::function<void(std::size_t count, const TDiskImage&,
                                               const TDiskFiles&)>& check) const;

 private:
  std::map<std::string, std::string> initial_;
  std::map<std::string, int> files_;
  std::vector<TFileOperation> log_;
};

// Lays `image` out under `root`, which is emptied first, leaving out names for which
// `skip` is true.
void WriteImage(const std::string& root, const TDiskImage& image,
                const std::function<bool(const std::string&)>& skip);

}  // namespace test
