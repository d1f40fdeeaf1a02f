// Where the names stored in an archive meet the text the tool works in. A stored name is
// bytes in the ANSI code page, as the other programs that read these archives expect; the
// tool's own text (arguments, paths, report lines) is UTF-8 on Windows, so that a path may
// hold any character the file system allows, and bytes as they are on POSIX, where names
// and text are the same thing. Text that comes from files (name lists) becomes the tool's
// text here too, so that no other part of the tool knows of code pages or encodings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// The name that `text` stands for, in `name`. False when some character has no exact form
// in the code page (no best-fit letter, no default character stands in): such a text
// names no entry and is stored as none. `name` then shows `?` for what did not convert.
bool NameFromText(std::string_view text, std::string& name);

// The text a stored name stands for: `name` itself where the two are the same bytes (on
// POSIX, or a name of ASCII characters), else its conversion, kept in `scratch`.
std::string_view TextFromName(std::string_view name, std::string& scratch);

// Where the code page of stored names spells characters in two bytes (Shift-JIS and the
// other East Asian ANSI code pages): the byte values that begin such a character. The byte
// after one is part of that character whatever its value, that of `\` or of an ASCII
// letter included.
struct TLeadBytes {
  bool Lead[256] = {};
};
// The lead bytes of the code page that stored names are in, the same for the whole run;
// nullptr where every character is one byte: on POSIX and in a single-byte code page.
const TLeadBytes* DoubleByteLeadBytes();

// The lines of a text file that a user or a program of this system wrote, as the tool's
// text, or why its bytes are no text.
struct TTextLines {
  std::vector<std::string> Lines;
  const char* Failure = nullptr;  // set when the bytes cannot be decoded
};

// Splits a text file's bytes into lines. A line ends at LF or CR LF, and empty lines are
// skipped; a UTF-8 byte-order mark at the start is skipped, and a file that starts with a
// UTF-16 byte-order mark (FF FE or FE FF, as PowerShell writes) is decoded first. A line
// of a file without a byte-order mark is read as the system's own text (LocalText.h).
// Text holds no zero byte: a file that does, a UTF-16 file without its byte-order mark
// among them, is refused. On Windows a line loses its leading and trailing blanks (spaces
// and tabs), which no stored name may have and an editor leaves unseen; a line of blanks
// alone is then empty. Nothing else is changed: a name's own rules judge the text later.
TTextLines TextLinesOfFile(std::string_view bytes);

// Splits a file of items that each end in a NUL byte (the last one may end at the end of
// the file instead), as `find -print0` and --names --null write them. An item is taken
// exactly: no blank, line end or byte-order mark is removed, since a name may hold them;
// empty items are skipped. Items that are names of entries (`storedNames`) are kept as
// the bytes they are, the names as stored, which is what --names --null prints; other
// items, paths, are read as the lines of a text file are.
TTextLines TextItemsOfFile(std::string_view bytes, bool storedNames);

// `text` as characters, for rules that count them rather than bytes: UTF-8 sequences
// decoded, any other byte a character of its own.
std::u32string CharactersOfText(std::string_view text);

}  // namespace os
