// An open file with its own position and 64-bit lengths: the stream the archive and the
// commands work through. Every failure raises a member of the Exception family that
// carries the system's own account of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "System.h"

namespace os {

class TFileStream {
 public:
  enum class TMode {
    OpenExclusive,    // an existing file, read and write, held for this stream alone
    OpenReadLocked,   // an existing file, read only, held against writers, shared by readers
    CreateExclusive,  // a new file (none may exist yet), read and write, held alone
    OpenReadShared,   // an existing file, read only, others may go on using it
    OpenWriteShared,  // an existing file, read and write, others may go on using it
  };

  // EFOpenError, or EFCreateError for CreateExclusive.
  TFileStream(os::TSystem& system, const std::string& path, TMode mode);
  // A new empty file under a fresh name in `directory` (which ends in a separator).
  static std::unique_ptr<TFileStream> CreateTemporary(os::TSystem& system,
                                                      const std::string& directory);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return fileName_; }
  // The file has been renamed to `path`: what it reports from now on names that.
  void NowNamed(std::string path) { fileName_ = std::move(path); }
  std::int64_t Size() const;
  std::int64_t Position() const { return position_; }
  void Seek(std::int64_t position) { position_ = position; }

  void ReadBuffer(void* buffer, std::size_t count);  // EReadError unless all
  // Raises what a read that ends early raises (EReadError) when the file is shorter than
  // `length`: for a reader that must know before it hands on the first byte.
  void RequireLength(std::int64_t length) const;
  void WriteBuffer(const void* buffer, std::size_t count);  // EWriteError unless all
  // Cuts or extends the file (new space reads as zeros); EOSError on failure.
  void SetSize(std::int64_t size);
  // Copies `count` bytes from the source's position to this stream's position: EReadError
  // when the source fails or ends first, EWriteError when this file fails. A count of 0
  // copies the whole source from its start.
  void CopyFrom(TFileStream& source, std::int64_t count);
  // Returns once the file's data is on stable storage; EWriteError on failure.
  void Sync();
  // Which file this is, however it was named; EReadError when the system cannot tell.
  // An open file stays the file it is, so the system is asked once.
  os::TFileIdentity Identity() const;
  // Takes the permission bits, owner and group of the file at `original`, where allowed.
  void CopyAccessRightsOf(const std::string& original);
  // Closes the file now; further use is an error. Closing twice is harmless.
  void Close();

 private:
  TFileStream(os::TSystem& system, std::string fileName, os::THandle handle);
  // The failure as this stream reports it: of this file, whatever path the system saw.
  os::TStatus OfThisFile(const os::TStatus& status) const;

  os::TSystem& system_;
  std::string fileName_;
  os::THandle handle_ = os::kNoHandle;
  std::int64_t position_ = 0;
  mutable std::optional<os::TFileIdentity> identity_;
};

}  // namespace os
