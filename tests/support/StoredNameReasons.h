// The reasons add and create give for a name they refuse, one for each kind, as standard
// error shows them: written out here once for the tests that expect them.
#pragma once

namespace test {

constexpr const char* kNameIsDots = "Name is empty, . or ..";
constexpr const char* kNameHasWildcard = "Name holds a wildcard (* or ?)";
constexpr const char* kNameHasSeparator = "Name holds a path separator (/, \\ or :)";
constexpr const char* kNameHasControl = "Name holds a control character";
constexpr const char* kNameEndsInDot = "Name ends in a dot or a blank";
constexpr const char* kNameIsDevice = "Name is a Windows device name";
constexpr const char* kNameIsTools = "Name is kept for the tool's own files";

}  // namespace test
