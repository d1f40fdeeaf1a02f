// Test helper: holds an archive pair open, as a run of the tool does, from a process of its
// own. Usage: kestovar_hold_pair IMG-PATH MARKER-PATH [read]. Writes the marker once the
// pair is held (as a writer, or with `read` as a reader) and lets go when the marker is
// removed (or after a minute, so it never lingers).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "VyxArchive.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "read"))
    return 2;
  archive::TVYX3Archive archive(
      os::PlatformSystem(), argv[1],
      argc == 4 ? archive::TArchiveAccess::Read : archive::TArchiveAccess::Write);
  { std::ofstream(argv[2]) << "held"; }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::filesystem::exists(argv[2])) {
    if (std::chrono::steady_clock::now() > deadline)
      return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}
