#include "FileStream.h"

#include <algorithm>

#include "Exceptions.h"
#include "FaultInjection.h"

namespace {

// The most one kernel copy call is asked to move: whole pieces, some 1 GiB, so that a large
// entry goes in about as few calls as the system's own copy makes.
constexpr std::int64_t kKernelSpan = (std::int64_t(1) << 30) / TFileStream::kCopyPiece *
                                     static_cast<std::int64_t>(TFileStream::kCopyPiece);

// A refused open from the fault seam looks like a file nobody may touch.
constexpr int kInjectedError = 13;

std::string Describe(const char* what, const std::string& path, int error) {
  return std::string(what) + " \"" + path + "\". " + os::ErrorText(error);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TMode mode) : fileName_(path) {
  bool creating = mode == TMode::CreateExclusive;
  int error = kInjectedError;
  if (fault::Check(fault::TOperation::Open) == fault::TKind::None) {
    os::TAccess access = mode == TMode::OpenExclusive     ? os::TAccess::OpenExclusive
                         : mode == TMode::CreateExclusive ? os::TAccess::CreateExclusive
                         : mode == TMode::OpenReadShared  ? os::TAccess::OpenReadShared
                                                          : os::TAccess::OpenWriteShared;
    error = os::Open(path, access, handle_);
  }
  if (error != 0) {
    if (creating)
      throw EFCreateError(Describe("Cannot create file", path, error));
    throw EFOpenError(Describe("Cannot open file", path, error));
  }
}

TFileStream::TFileStream(std::string fileName, os::THandle handle)
    : fileName_(std::move(fileName)), handle_(handle) {}

std::unique_ptr<TFileStream> TFileStream::CreateTemporary(const std::string& directory) {
  os::THandle handle = os::kNoHandle;
  std::string path;
  int error = kInjectedError;
  if (fault::Check(fault::TOperation::Open) == fault::TKind::None) {
    error = os::CreateTemporaryFile(directory, handle, path);
  }
  if (error != 0)
    throw EFCreateError(Describe("Cannot create file in", directory, error));
  return std::unique_ptr<TFileStream>(new TFileStream(path, handle));
}

TFileStream::~TFileStream() {
  Close();
}

void TFileStream::Close() {
  os::Close(handle_);
  handle_ = os::kNoHandle;
}

std::int64_t TFileStream::Size() const {
  std::int64_t size = 0;
  int error = os::GetSize(handle_, size);
  if (error != 0)
    throw EReadError(Describe("Cannot read the length of", fileName_, error));
  return size;
}

os::TFileIdentity TFileStream::Identity() const {
  os::TFileIdentity identity;
  int error = os::IdentityOf(handle_, identity);
  if (error != 0)
    throw EReadError(Describe("Cannot identify", fileName_, error));
  return identity;
}

void TFileStream::CopyAccessRightsOf(const std::string& original) {
  os::CopyAccessRights(original, handle_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  fault::TKind injected = fault::Check(fault::TOperation::Read);
  if (injected == fault::TKind::ReadError)
    return 0;
  if (injected == fault::TKind::ShortRead)
    count /= 2;
  std::size_t done = 0;
  while (done < count) {
    int error = 0;
    std::int64_t n =
        os::ReadAt(handle_, static_cast<char*>(buffer) + done, count - done, position_, error);
    if (n <= 0)
      break;
    done += static_cast<std::size_t>(n);
    position_ += n;
  }
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  fault::TKind injected = fault::Check(fault::TOperation::Write);
  if (injected == fault::TKind::WriteError)
    return 0;
  if (injected == fault::TKind::ShortWrite)
    count /= 2;
  std::size_t done = 0;
  while (done < count) {
    int error = 0;
    std::int64_t n = os::WriteAt(handle_, static_cast<const char*>(buffer) + done, count - done,
                                 position_, error);
    if (n <= 0)
      break;
    done += static_cast<std::size_t>(n);
    position_ += n;
  }
  return done;
}

void TFileStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count)
    throw EReadError("Stream read error");
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count)
    throw EWriteError("Stream write error");
}

void TFileStream::SetSize(std::int64_t size) {
  int error = kInjectedError;
  if (fault::Check(fault::TOperation::SetSize) == fault::TKind::None) {
    error = os::SetSize(handle_, size);
  }
  if (error != 0)
    throw EOSError(Describe("Cannot change the length of", fileName_, error));
}

void TFileStream::CopyPieceByHand(TFileStream& source, std::size_t count,
                                  std::unique_ptr<char[]>& buffer) {
  if (!buffer)
    buffer.reset(new char[kCopyPiece]);
  source.ReadBuffer(buffer.get(), count);
  WriteBuffer(buffer.get(), count);
}

void TFileStream::CopyFrom(TFileStream& source, std::int64_t count, std::int64_t sourceSize) {
  if (sourceSize < 0)
    sourceSize = source.Size();
  if (count == 0) {
    source.Seek(0);
    count = sourceSize;
  }
  std::unique_ptr<char[]> buffer;  // only when the kernel cannot copy for us
  // The kernel copy is used only for pieces that lie wholly inside the source, so a piece
  // that cannot be read in full still fails before any of it reaches the target.
  bool kernelCopy = true;
  while (count > 0) {
    std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyPiece));
    if (kernelCopy && source.position_ + static_cast<std::int64_t>(piece) <= sourceSize) {
      // Many whole pieces at once: each call costs the same however much it moves, and a
      // gigabyte in pieces of 60 KiB is thousands of calls. What lies inside the source
      // cannot come up short, so the target still only ever gets whole pieces.
      std::int64_t span =
          std::min<std::int64_t>({count, kKernelSpan, sourceSize - source.position_});
      if (span < count)
        span = span / kCopyPiece * kCopyPiece;
      // The seam sees a kernel copy as the reads and writes of the pieces it stands for. A
      // failure there lets the pieces before it through, as a copy piece by piece would.
      bool readFails = false, writeFails = false;
      for (std::int64_t done = 0; done < span; done += kCopyPiece) {
        readFails = fault::Check(fault::TOperation::Read) != fault::TKind::None;
        writeFails = !readFails && fault::Check(fault::TOperation::Write) != fault::TKind::None;
        if (readFails || writeFails) {
          span = done;
          break;
        }
      }
      if (readFails || writeFails) {
        // The pieces before the failure go through; whatever the kernel does not copy of
        // them is copied by hand (the seam has fired and lets those through).
        std::int64_t copied = span > 0 ? os::CopyRange(source.handle_, source.position_, handle_,
                                                       position_, static_cast<std::size_t>(span))
                                       : 0;
        copied = std::max<std::int64_t>(copied, 0);
        source.position_ += copied;
        position_ += copied;
        for (std::int64_t rest = span - copied; rest > 0;) {
          const std::size_t part =
              static_cast<std::size_t>(std::min<std::int64_t>(rest, kCopyPiece));
          CopyPieceByHand(source, part, buffer);
          rest -= static_cast<std::int64_t>(part);
        }
        if (readFails)
          throw EReadError("Stream read error");
        throw EWriteError("Stream write error");
      }
      std::int64_t copied = os::CopyRange(source.handle_, source.position_, handle_, position_,
                                          static_cast<std::size_t>(span));
      if (copied > 0) {
        source.position_ += copied;
        position_ += copied;
        count -= copied;
      }
      if (copied == span)
        continue;
      kernelCopy = false;
      if (copied > 0)
        continue;  // the rest goes the ordinary way
    }
    CopyPieceByHand(source, piece, buffer);
    count -= static_cast<std::int64_t>(piece);
  }
}
