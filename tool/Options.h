// The options: arguments that begin with `--` and stand before the IMG path, the same on
// every platform. `--` ends them, so an IMG whose name begins with `--` can still be named.
// Each mode's row says which options mean something to it; any other is a usage error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"

namespace tool {

enum class TOption { Help, Version, Keep, Names, Null, Literal, Wait, DryRun, AllOrNothing, As };

// A set of options, one bit each.
using TOptionSet = unsigned;
constexpr TOptionSet OptionBit(TOption option) {
  return 1u << static_cast<unsigned>(option);
}

enum class TOptionValue { None, Optional, Required };

struct TOptionInfo {
  TOption Id;
  const char* Name;  // with its two hyphens
  TOptionValue Value;
  // Its line in the usage block, the name and value included.
  const char* UsageLine;
};

// Every option, in the order of the usage block.
const std::vector<TOptionInfo>& Options();
const TOptionInfo& OptionInfo(TOption option);

struct TOptions {
  TOptionSet Given = 0;
  // --wait's limit in seconds; none when it was given without one (wait as long as it takes).
  std::optional<double> WaitSeconds;
  // --as's name for what standard input brings.
  std::string As;

  bool Has(TOption option) const { return (Given & OptionBit(option)) != 0; }
};

struct TOptionParse {
  TOptions Options;
  // How many leading arguments were options, the `--` that ends them included.
  std::size_t Count = 0;
  // The line that refuses the command line (an unknown option, a value missing, given to
  // an option that takes none or not understood); empty when every option was understood.
  std::string Refusal;
};

// Reads the options at the front of `arguments` (the command line after the program's name).
TOptionParse ParseOptions(const std::vector<os::TArgument>& arguments);

}  // namespace tool
