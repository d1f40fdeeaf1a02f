/*
 * Splits DIR bytes into 32-byte records and uses a record's sector numbers to cut its data out of
 * the IMG bytes. It works on strings already read, so nothing here changes the files.
 */
#include "ArchiveState.h"

#include "TestSupport.h"

namespace test {

TPairBytes ReadPair(const std::string& imgPath, const std::string& dirPath) {
  return {ReadFile(imgPath), ReadFile(dirPath)};
}

std::string TRecordBytes::NameText() const {
  std::string name = Raw.substr(8, 24);
  name = name.substr(0, name.find('\0'));
  std::size_t begin = 0, end = name.size();
  // Compared as unsigned, so that bytes from 128 up count as text and are not trimmed as negative
  // numbers.
  while (begin < end && static_cast<unsigned char>(name[begin]) <= 32)
    ++begin;
  while (end > begin && static_cast<unsigned char>(name[end - 1]) <= 32)
    --end;
  return name.substr(begin, end - begin);
}

std::vector<TRecordBytes> Records(const std::string& dir) {
  std::vector<TRecordBytes> records;
  for (std::size_t at = 0; at + 32 <= dir.size(); at += 32) {
    TRecordBytes record;
    record.Raw = dir.substr(at, 32);
    // Both numbers are stored lowest byte first, so the loop starts at the highest: 01 02 00 00
    // gives 513.
    for (int i = 3; i >= 0; --i) {
      record.Offset = record.Offset << 8 | static_cast<unsigned char>(record.Raw[i]);
      record.Size = record.Size << 8 | static_cast<unsigned char>(record.Raw[4 + i]);
    }
    records.push_back(record);
  }
  return records;
}

std::string EntryData(const std::string& img, const TRecordBytes& record) {
  // Widened before multiplying: sector 2097152 starts at byte 4294967296, which 32 bits cannot
  // hold.
  const std::uint64_t begin = std::uint64_t{record.Offset} * 2048;
  const std::uint64_t length = std::uint64_t{record.Size} * 2048;
  if (begin >= img.size())
    return "";
  return img.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(length));
}

std::string FoldCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool SameNameText(const std::string& a, const std::string& b) {
  return FoldCase(a) == FoldCase(b);
}

std::string Padded(const std::string& bytes) {
  // The outer remainder keeps whole sectors unpadded: 2049 bytes get 2047 zeros, 2048 get none.
  return bytes + std::string((2048 - bytes.size() % 2048) % 2048, '\0');
}

}  // namespace test
