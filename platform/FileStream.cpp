/*
 * Gives an open system handle a position of its own and turns failed statuses into exceptions that
 * name the file. Reads, writes and copies hand position_ to the system and then advance it by the
 * bytes really moved, even when the call failed. The stream owns its handle from opening, or from
 * taking it over, until Close or destruction.
 */
#include "FileStream.h"

#include "Exceptions.h"

namespace os {

namespace {

// A file shorter than what its reader was told to find in it.
TStatus EndsEarly(const std::string& fileName) {
  // No system call failed here, so the error code is 0. Kind Other leaves the choice to the
  // operation, and Read makes RaiseFailure throw EReadError.
  return TStatus(TOperation::Read, fileName, "The file ends before the data asked for", 0,
                 TErrorKind::Other);
}

}  // namespace

TFileStream::TFileStream(os::TSystem& system, const std::string& path, TMode mode)
    : system_(system), fileName_(path) {
  os::TAccess access = os::TAccess::OpenExclusive;
  switch (mode) {
    case TMode::OpenExclusive:
      break;
    case TMode::OpenReadLocked:
      access = os::TAccess::OpenReadLocked;
      break;
    case TMode::CreateExclusive:
      access = os::TAccess::CreateExclusive;
      break;
    case TMode::OpenReadShared:
      access = os::TAccess::OpenReadShared;
      break;
    case TMode::OpenWriteShared:
      access = os::TAccess::OpenWriteShared;
      break;
  }
  const os::TStatus status = system_.Open(path, access, handle_);
  if (!status.Ok())
    RaiseFailure(status);
}

// Takes over a handle that is already open; the destructor closes it.
TFileStream::TFileStream(os::TSystem& system, std::string fileName, os::THandle handle)
    : system_(system), fileName_(std::move(fileName)), handle_(handle) {}

std::unique_ptr<TFileStream> TFileStream::CreateTemporary(os::TSystem& system,
                                                          const std::string& directory) {
  os::THandle handle = os::kNoHandle;
  std::string path;
  const os::TStatus status = system.CreateTemporary(directory, handle, path);
  if (!status.Ok())
    RaiseFailure(status);
  return std::unique_ptr<TFileStream>(new TFileStream(system, path, handle));
}

TFileStream::~TFileStream() {
  Close();
}

void TFileStream::Close() {
  system_.Close(handle_);
  // Forgetting the handle keeps the destructor, which calls Close again, from closing a stale one.
  handle_ = os::kNoHandle;
}

os::TStatus TFileStream::OfThisFile(const os::TStatus& status) const {
  return status.Of(fileName_);
}

std::int64_t TFileStream::Size() const {
  std::int64_t size = 0;
  const os::TStatus status = system_.GetSize(handle_, size);
  if (!status.Ok())
    RaiseFailure(OfThisFile(status));
  return size;
}

void TFileStream::ReadBuffer(void* buffer, std::size_t count) {
  std::size_t done = 0;
  const os::TStatus status = system_.ReadAt(handle_, buffer, count, position_, done);
  position_ += static_cast<std::int64_t>(done);
  if (!status.Ok())
    RaiseFailure(OfThisFile(status));
  // A read that meets the end of the file is a failure even when the system reports none. At
  // position 90 of a 100-byte file, asking for 20 bytes delivers 10, moves the position to 100 and
  // throws.
  if (done < count)
    RaiseFailure(EndsEarly(fileName_));
}

// Measures the whole file, not what is left after position_, and moves nothing.
void TFileStream::RequireLength(std::int64_t length) const {
  if (Size() < length)
    RaiseFailure(EndsEarly(fileName_));
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const os::TStatus status = system_.WriteAt(handle_, buffer, count, position_, done);
  position_ += static_cast<std::int64_t>(done);
  if (!status.Ok())
    RaiseFailure(OfThisFile(status));
}

void TFileStream::SetSize(std::int64_t size) {
  const os::TStatus status = system_.SetSize(handle_, size);
  if (!status.Ok())
    RaiseFailure(OfThisFile(status));
}

// A count of 0 stands for the whole source from its start; any other count begins at the source's
// current position. Either way the bytes land at this stream's own position, which is not rewound.
void TFileStream::CopyFrom(TFileStream& source, std::int64_t count) {
  if (count == 0) {
    source.Seek(0);
    count = source.Size();
  }
  std::int64_t done = 0;
  const os::TStatus status =
      system_.Copy(source.handle_, source.position_, handle_, position_, count, done);
  source.position_ += done;
  position_ += done;
  // One status covers two files, so its operation tells which to name: a failed read is the
  // source's, anything else this file's.
  if (!status.Ok())
    RaiseFailure(status.Operation() == TOperation::Read ? source.OfThisFile(status)
                                                        : OfThisFile(status));
  // Fewer bytes without an error means that the source ran out, so the source is named.
  if (done < count)
    RaiseFailure(EndsEarly(source.fileName_));
}

void TFileStream::Sync() {
  const os::TStatus status = system_.Sync(handle_);
  if (!status.Ok())
    RaiseFailure(OfThisFile(status));
}

os::TFileIdentity TFileStream::Identity() const {
  // Asked of the system once and then kept. A failure throws before anything is stored, so the
  // next call asks again.
  if (!identity_) {
    os::TFileIdentity identity;
    const os::TStatus status = system_.IdentityOf(handle_, identity);
    if (!status.Ok())
      RaiseFailure(OfThisFile(status));
    identity_ = identity;
  }
  return *identity_;
}

void TFileStream::CopyAccessRightsOf(const std::string& original) {
  system_.CopyAccessRights(original, handle_);
}

}  // namespace os
