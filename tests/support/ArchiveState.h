// Reading an archive pair back as plain bytes, independently of the archive object, so
// that checks after a failure or a kill see exactly what is on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct TPairBytes {
  std::string Img;
  std::string Dir;
  bool operator==(const TPairBytes& other) const { return Img == other.Img && Dir == other.Dir; }
};

TPairBytes ReadPair(const std::string& imgPath, const std::string& dirPath);

struct TRecordBytes {
  std::uint32_t Offset = 0;
  std::uint32_t Size = 0;
  std::string Raw;  // all 32 bytes as stored
  // The name text the commands match on: up to the first zero byte, ends trimmed.
  std::string NameText() const;
};

// The whole records of a DIR file, in file order; a trailing remainder is left out.
std::vector<TRecordBytes> Records(const std::string& dir);

// The Size × 2048 bytes of an entry's data as far as they lie in the IMG file.
std::string EntryData(const std::string& img, const TRecordBytes& record);

// The name rule written out plainly, so that checks never lean on the code they check:
// ASCII a-z folded onto A-Z, every other byte as it is.
std::string FoldCase(std::string text);
bool SameNameText(const std::string& a, const std::string& b);

// A file's bytes as an entry holds them: zero-padded to whole sectors.
std::string Padded(const std::string& bytes);

}  // namespace test
