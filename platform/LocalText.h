// How the platform's own files meet text that has no marks of its encoding: what
// programs of this system write without saying how, and what standard output takes. Only
// platform/ needs these; the rest of the tool meets text through NameText.h.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Text that a program of this system wrote without saying how it is encoded (a list file
// without a byte-order mark), as the tool's text: on Windows UTF-8 where the bytes are
// valid UTF-8, else the ANSI code page, as cmd's redirections write; on POSIX the bytes.
std::string TextFromLocalBytes(std::string_view bytes);

// Whether the lines of a text list lose their leading and trailing blanks: on Windows,
// where Notepad leaves them unseen and no file name may end in one; not on POSIX, where
// they are characters of a name like any other and its rules judge them.
bool ListLinesLoseBlanks();

// The bytes of a report line as standard output takes them: on a Windows console the text
// as it is (the console is written in UTF-16), elsewhere on Windows the ANSI code page, as
// other programs that read the output expect; on POSIX the bytes as they are. The result
// is `line` itself or its conversion in `scratch`.
std::string_view StdoutBytes(std::string_view line, bool console, std::string& scratch);

}  // namespace os
