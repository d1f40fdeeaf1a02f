/*
 * Works out which disk contents a crash could leave behind, from the initial files and a log of
 * file operations. Cut replays the first operations of the log, keeping what a later sync within
 * the cut made durable and asking a callback about the rest. Explore calls it for each cut point
 * and then at random, and hands each state with a new hash to the caller's check. WriteImage puts
 * such a state into a real folder.
 */
#include "CrashStates.h"

#include <filesystem>
#include <set>

#include "TestSupport.h"

namespace test {
namespace {

// The unit in which a write is kept or lost: blocks of one write are decided separately.
constexpr std::int64_t kBlock = 4096;
using TKind = TFileOperation::TKind;

// Gives "a" for "a/b" and an empty string for a name without a slash, so only a folder sync logged
// with an empty name covers such files.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? "" : name.substr(0, slash);
}

// Content belongs to a file number, not a name, so linked names share one body and a rename leaves
// it untouched.
struct TBody {
  std::string bytes;  // may hold more than `size`: blocks written past a growth not kept
  std::int64_t size = 0;
};

}  // namespace

TCrashStates::TCrashStates(std::map<std::string, std::string> initial,
                           std::map<std::string, int> files, std::vector<TFileOperation> log)
    : initial_(std::move(initial)), files_(std::move(files)), log_(std::move(log)) {}

TDiskImage TCrashStates::Cut(std::size_t count, const std::function<bool()>& keep,
                             TDiskFiles* files) const {
  // Which operations a later sync made durable.
  std::vector<bool> durable(count, false);
  std::set<int> syncedFiles;
  std::set<std::string> syncedFolders;
  // Going backwards, the sets hold just the syncs that come after the operation at hand. For
  // write, sync, write on one file, the first write is durable and the second is not; cut after
  // the first write, neither sync nor durability is there.
  for (std::size_t i = count; i-- > 0;) {
    const TFileOperation& op = log_[i];
    switch (op.Kind) {
      case TKind::Sync:
        syncedFiles.insert(op.File);
        break;
      case TKind::SyncFolder:
        syncedFolders.insert(op.Folder);
        break;
      case TKind::Write:
      case TKind::SetSize:
        durable[i] = syncedFiles.count(op.File) != 0;
        break;
      case TKind::Create:
      case TKind::Remove:
        durable[i] = syncedFolders.count(FolderOf(op.Name)) != 0;
        break;
      // A rename or link is made durable by a sync of the folder holding the new name.
      case TKind::Rename:
      case TKind::Link:
        durable[i] = syncedFolders.count(FolderOf(op.NewName)) != 0;
        break;
    }
  }

  std::map<std::string, int> names = files_;
  std::map<int, TBody> bodies;
  for (const auto& [name, file] : files_) {
    bodies[file].bytes = initial_.at(name);
    bodies[file].size = static_cast<std::int64_t>(bodies[file].bytes.size());
  }
  for (std::size_t i = 0; i < count; ++i) {
    const TFileOperation& op = log_[i];
    // The callback is asked only about parts that are not durable, and separately for each part.
    auto kept = [&] { return durable[i] || keep(); };
    switch (op.Kind) {
      case TKind::Create:
        if (kept())
          names[op.Name] = op.File;
        break;
      case TKind::Write: {
        TBody& body = bodies[op.File];
        const std::int64_t end = op.Position + static_cast<std::int64_t>(op.Bytes.size());
        // Starts at the block boundary at or below the position. A write of 6000 bytes at 5000
        // ends at 11000 and visits blocks 4096 and 8192, giving the pieces 5000 to 8192 and 8192
        // to 11000.
        for (std::int64_t block = op.Position / kBlock * kBlock; block < end; block += kBlock) {
          if (!kept())
            continue;
          const std::int64_t from = std::max(block, op.Position);
          const std::int64_t to = std::min(block + kBlock, end);
          // Grown once to the write's end, not a block at a time: a cut is built a hundred
          // thousand times over for a scenario with few distinct states.
          if (static_cast<std::int64_t>(body.bytes.size()) < to)
            body.bytes.resize(static_cast<std::size_t>(end), '\0');
          body.bytes.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from),
                             op.Bytes, static_cast<std::size_t>(from - op.Position),
                             static_cast<std::size_t>(to - from));
        }
        // Growth is decided apart from the data. Data kept without it stays beyond the size and is
        // cut off in the image; growth kept without the data shows zeros where nothing was
        // written.
        if (end > body.size && kept())
          body.size = end;
        break;
      }
      case TKind::SetSize:
        if (kept()) {
          TBody& body = bodies[op.File];
          body.size = op.Position;
          if (static_cast<std::int64_t>(body.bytes.size()) > op.Position)
            body.bytes.resize(static_cast<std::size_t>(op.Position));
        }
        break;
      case TKind::Rename:
        // The old name may be absent because its creation was lost in this cut; the rename then
        // has nothing to act on.
        if (names.count(op.Name) != 0 && kept()) {
          names[op.NewName] = names[op.Name];
          names.erase(op.Name);
        }
        break;
      case TKind::Link:
        if (names.count(op.Name) != 0 && kept())
          names[op.NewName] = names[op.Name];
        break;
      case TKind::Remove:
        if (kept())
          names.erase(op.Name);
        break;
      case TKind::Sync:
      case TKind::SyncFolder:
        break;
    }
  }
  TDiskImage image;
  for (const auto& [name, file] : names) {
    const TBody& body = bodies[file];
    std::string bytes = body.bytes;
    // Brings the content to the recorded size, cutting bytes past it or filling up with zeros.
    bytes.resize(static_cast<std::size_t>(body.size), '\0');
    image[name] = std::move(bytes);
  }
  if (files != nullptr)
    *files = names;
  return image;
}

// Returns how many distinct states were checked. That can exceed the wanted number, since the
// fixed cuts are all made regardless, or fall short when random cuts stop finding new ones.
std::size_t TCrashStates::Explore(std::size_t wanted, std::uint32_t seed,
                                  const std::function<void(std::size_t count, const TDiskImage&,
                                                           const TDiskFiles&)>& check) const {
  std::set<std::size_t> seen;
  std::size_t checked = 0;
  auto visit = [&](std::size_t count, const std::function<bool()>& keep) {
    TDiskFiles files;
    const TDiskImage image = Cut(count, keep, &files);
    // States are compared by this hash, so the images need not be stored. An image reached from
    // several cut points is checked once, with the count that reached it first.
    std::size_t hash = 0;
    for (const auto& [name, bytes] : image)
      hash =
          hash * 1000003u ^ std::hash<std::string>()(name) ^ std::hash<std::string>()(bytes) * 31u;
    if (!seen.insert(hash).second)
      return false;
    ++checked;
    check(count, image, files);
    return true;
  };
  // Runs from the untouched disk to the whole log. Each point gets both extremes: everything kept,
  // and only what was synced.
  for (std::size_t count = 0; count <= log_.size(); ++count) {
    visit(count, [] { return true; });
    visit(count, [] { return false; });
  }
  std::mt19937 random(seed);
  std::size_t fruitless = 0;
  // Gives up after 20 times the wanted number of cuts in a row without a new state, so a log with
  // few states still ends: for 50 wanted, after 1000.
  while (checked < wanted && fruitless < 20 * wanted) {
    const std::size_t count = std::uniform_int_distribution<std::size_t>(0, log_.size())(random);
    // Each cut keeps its parts with its own odds, so cuts near all-kept and near
    // none-kept are tried as well as even mixes.
    const double odds = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    std::bernoulli_distribution part(odds);
    if (visit(count, [&] { return part(random); }))
      fruitless = 0;
    else
      ++fruitless;
  }
  return checked;
}

// Empties the root folder first, so it must exist and hold nothing worth keeping. Names for which
// skip returns true are not written.
void WriteImage(const std::string& root, const TDiskImage& image,
                const std::function<bool(const std::string&)>& skip) {
  for (const auto& item : std::filesystem::directory_iterator(root))
    std::filesystem::remove_all(item.path());
  for (const auto& [name, bytes] : image) {
    if (skip(name))
      continue;
    const std::filesystem::path path = std::filesystem::path(root) / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), bytes);
  }
}

}  // namespace test
