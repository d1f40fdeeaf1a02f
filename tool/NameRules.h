// The name and path rules all three commands share.
#pragma once

#include <string>
#include <string_view>

#include "ArchiveFormat.h"

// The text of a name field: the bytes before the first zero byte (all 24 when there is
// none), with blanks and control characters trimmed from both ends.
std::string EntryNameText(const char (&Name)[NameLength]);
std::string_view EntryNameView(const char (&Name)[NameLength]);

// Equal length and equal bytes once only the ASCII letters a-z are folded onto A-Z.
bool SameName(std::string_view requested, std::string_view entryText);

// The key under which SameName names are equal: the text with a-z folded onto A-Z.
std::string FoldedName(std::string_view text);

// The part of a path after its last separator; the whole path when it has none.
std::string FileNamePart(const std::string& path);

// A directory path with the platform's separator appended unless it already ends in one.
std::string DirectoryPathWithSeparator(const std::string& path);
