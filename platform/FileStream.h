// An open file with its own position and 64-bit lengths: the stream the archive and the
// commands work through. Open and length failures raise; reads and writes return the byte
// count and raise nothing, except the *Buffer forms and CopyFrom, which insist on all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Os.h"

class TFileStream {
 public:
  enum class TMode {
    OpenExclusive,    // an existing file, read and write, no sharing (EFOpenError)
    CreateExclusive,  // create or empty a file, read and write, no sharing (EFCreateError)
    OpenReadShared,   // an existing file, read only, others may go on using it (EFOpenError)
    OpenWriteShared,  // an existing file, read and write, others may go on using it (EFOpenError)
  };

  // The largest piece CopyFrom reads and writes by hand; a kernel copy may move many whole
  // pieces in one call. Memory stays flat whatever the count.
  static constexpr std::size_t kCopyPiece = 61440;

  TFileStream(const std::string& path, TMode mode);
  // A new empty file under a fresh name in `directory` (which ends in a separator).
  static std::unique_ptr<TFileStream> CreateTemporary(const std::string& directory);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return fileName_; }
  std::int64_t Size() const;
  std::int64_t Position() const { return position_; }
  void Seek(std::int64_t position) { position_ = position; }
  void SeekEnd() { position_ = Size(); }

  std::size_t Read(void* buffer, std::size_t count);
  std::size_t Write(const void* buffer, std::size_t count);
  void ReadBuffer(void* buffer, std::size_t count);         // EReadError when short
  void WriteBuffer(const void* buffer, std::size_t count);  // EWriteError when short
  // Cuts or extends the file (new space reads as zeros); EOSError on failure.
  void SetSize(std::int64_t size);
  // Copies `count` bytes from the source's position to this stream's position, each piece
  // read in full (else EReadError) and then written in full (else EWriteError). A count of
  // 0 copies the whole source from its start. `sourceSize` is the source's length where
  // the caller knows it already, which spares asking the system; -1 asks.
  void CopyFrom(TFileStream& source, std::int64_t count, std::int64_t sourceSize = -1);
  // Which file this is, however it was named; EReadError when the system cannot tell.
  os::TFileIdentity Identity() const;
  // Takes the permission bits, owner and group of the file at `original`, where allowed.
  void CopyAccessRightsOf(const std::string& original);
  // Closes the file now; further use is an error. Closing twice is harmless.
  void Close();

 private:
  TFileStream(std::string fileName, os::THandle handle);
  void CopyPieceByHand(TFileStream& source, std::size_t count, std::unique_ptr<char[]>& buffer);

  std::string fileName_;
  os::THandle handle_ = os::kNoHandle;
  std::int64_t position_ = 0;
};
