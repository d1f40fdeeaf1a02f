// Fixture for in-process tests of the archive object on a pair in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FaultSystem.h"
#include "TestSupport.h"
#include "VyxArchive.h"

class ArchiveTest : public testing::Test {
 protected:
  ArchiveTest() { system_.CaptureStandardStreams(); }

  void MakePair(const std::string& img, const std::string& dir) {
    test::WriteFile(ImgPath(), img);
    test::WriteFile(dir_ / "pack.dir", dir);
  }
  std::string ImgPath() const { return dir_ / "pack.img"; }
  std::string Img() const { return test::ReadFile(ImgPath()); }
  std::string Dir() const { return test::ReadFile(dir_ / "pack.dir"); }
  std::unique_ptr<archive::TVYX3Archive> Open() {
    return std::make_unique<archive::TVYX3Archive>(system_, ImgPath(),
                                                   archive::TArchiveAccess::Write);
  }

  // A file of these bytes, opened as the add command opens its sources.
  std::unique_ptr<os::TFileStream> Source(const std::string& bytes,
                                          const std::string& name = "src") {
    test::WriteFile(dir_ / name, bytes);
    return std::make_unique<os::TFileStream>(system_, dir_ / name,
                                             os::TFileStream::TMode::OpenReadShared);
  }
  // A fresh target file for extraction.
  std::unique_ptr<os::TFileStream> Target(const std::string& name = "target") {
    return std::make_unique<os::TFileStream>(system_, dir_ / name,
                                             os::TFileStream::TMode::CreateExclusive);
  }

  static archive::TArchiveEntry EntryAt(const archive::TVYX3Archive& archive, std::int32_t index) {
    return archive.Table().Entry(index);
  }
  static std::string NameOf(const archive::TArchiveEntry& entry) {
    return std::string(entry.Name, archive::NameLength);
  }

  test::TTempDir dir_;
  // The real system, failing where a test arms it; standard streams stay in memory.
  test::TFaultSystem system_{os::PlatformSystem()};
};
