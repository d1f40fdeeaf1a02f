/*
 * Turns the `--` arguments at the front of a command line into a TOptions, led by one table that
 * also holds the usage text. ParseOptions walks the arguments in order, looks each name up in
 * Options() and stops at the first argument that is no option, after a bare `--`, or at the first
 * refusal. Count then tells where the other arguments begin. Refusal has to be looked at before
 * the options are used, since a refused parse still carries what was gathered up to that point.
 */
#include "Options.h"

#include <cmath>
#include <cstdlib>

#include "ShownText.h"

namespace tool {

const std::vector<TOptionInfo>& Options() {
  // Built on the first call and kept until the program ends, so the references OptionInfo returns
  // stay valid. The Version row has a null UsageLine, which code that prints the lines must test
  // for.
  static const std::vector<TOptionInfo> options = {
      {TOption::Keep, "--keep", TOptionValue::None,
       "  --keep           extract: never replace a file that is already there"},
      {TOption::Names, "--names", TOptionValue::None,
       "  --names          list: only the names, one a line, to be read back as an @list"},
      {TOption::Null, "--null", TOptionValue::None,
       "  --null           @lists and --names output: names end with a NUL byte, not a line end"},
      {TOption::Literal, "--literal", TOptionValue::None,
       "  --literal        no wildcards; names to find keep their folder part"},
      {TOption::Wait, "--wait", TOptionValue::Optional,
       "  --wait[=SECONDS] wait for a pair another run holds, as long as it takes or SECONDS"},
      {TOption::DryRun, "--dry-run", TOptionValue::None,
       "  --dry-run        print what the run would do and its status; change nothing"},
      {TOption::AllOrNothing, "--all-or-nothing", TOptionValue::None,
       "  --all-or-nothing commit a writing run only if it printed no ERROR line"},
      {TOption::As, "--as", TOptionValue::Required,
       "  --as=NAME        add, create: store standard input (the file -) as NAME"},
      {TOption::Help, "--help", TOptionValue::None,
       "  --help           this text; --version: the banner alone"},
      {TOption::Version, "--version", TOptionValue::None, nullptr},
  };
  return options;
}

const TOptionInfo& OptionInfo(TOption option) {
  for (const TOptionInfo& info : Options()) {
    if (info.Id == option)
      return info;
  }
  // Reached only for a TOption without a row, so a new enumerator needs its row in the table.
  std::abort();
}

namespace {

// Seconds as a script writes them: digits with at most one point, no sign, no exponent, and
// not so many that waiting turns into forever.
std::optional<double> SecondsOf(const std::string& text) {
  // strtod alone would also take signs, exponents, hex and `inf`. `1.5`, `.5` and `5.` pass here;
  // `1e3` and `1.2.3` do not.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".")
    return std::nullopt;
  const double seconds = std::strtod(text.c_str(), nullptr);
  // Enough digits overflow strtod to infinity. The upper bound also keeps OpenWaiting's conversion
  // to clock ticks in range: 1e9 seconds are 1e18 nanoseconds, which fit in 64 bits.
  if (!std::isfinite(seconds) || seconds > 1e9)
    return std::nullopt;
  return seconds;
}

}  // namespace

TOptionParse ParseOptions(const std::vector<os::TArgument>& arguments) {
  TOptionParse parse;
  for (const os::TArgument& argument : arguments) {
    const std::string& text = argument.Text;
    // A lone `-` ends the options too and is not counted.
    if (text.size() < 2 || text.compare(0, 2, "--") != 0)
      break;
    ++parse.Count;
    if (text == "--")
      break;
    const std::size_t equals = text.find('=');
    // Without a `=`, `equals` is npos and substr takes the whole text. Only the first `=` splits,
    // so `--as=a=b` gives the value `a=b`.
    const std::string name = text.substr(0, equals);
    const TOptionInfo* found = nullptr;
    for (const TOptionInfo& info : Options()) {
      if (name == info.Name)
        found = &info;
    }
    if (found == nullptr || !argument.Exact) {
      parse.Refusal = "ERROR: Unknown Option: " + ShownText(text);
      return parse;
    }
    const bool hasValue = equals != std::string::npos;
    const std::string value = hasValue ? text.substr(equals + 1) : std::string();
    // A second value of the same option leaves the run's meaning in doubt: which name to
    // store under, how long to wait.
    const bool again = found->Value != TOptionValue::None && parse.Options.Has(found->Id);
    // `--wait=` gets past this test, since its value is optional, and is refused below because
    // SecondsOf takes no empty text. Repeating an option without a value is harmless: it sets the
    // same bit again.
    if ((found->Value == TOptionValue::None && hasValue) ||
        (found->Value == TOptionValue::Required && value.empty()) || again) {
      parse.Refusal = "ERROR: Invalid Option Value: " + ShownText(text);
      return parse;
    }
    if (found->Id == TOption::Wait && hasValue) {
      parse.Options.WaitSeconds = SecondsOf(value);
      if (!parse.Options.WaitSeconds) {
        parse.Refusal = "ERROR: Invalid Option Value: " + ShownText(text);
        return parse;
      }
    }
    if (found->Id == TOption::As)
      parse.Options.As = value;
    // Set last, so that the test for a repeated option sees only earlier arguments.
    parse.Options.Given |= OptionBit(found->Id);
  }
  return parse;
}

}  // namespace tool
