// Rebuild marks laid out by hand: the states a cut or an interrupt leaves beside a pair,
// and marks that somebody else put there.
#pragma once

#include <string>

#include "RebuildMark.h"

namespace test {

// The bytes of a mark that names the files in `folder` for its four roles (old IMG, old
// DIR, new IMG, new DIR: their identities and sizes as they are now); "" names a file that
// is gone (renamed over), which gets an identity no file has.
std::string MarkOf(const std::string& folder, archive::TRebuildMark::TState state,
                   const std::string& oldImg, const std::string& oldDir,
                   const std::string& newImg = "", const std::string& newDir = "");

}  // namespace test
