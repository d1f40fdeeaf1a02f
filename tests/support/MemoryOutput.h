// Report lines kept in memory, for running the tool in-process.
#pragma once

#include <string>

#include "LineEnd.h"
#include "TextOutput.h"

class TMemoryOutput : public os::TTextOutput {
 public:
  void WriteLine(const std::string& text) override { Text += text + os::LineEnd(); }
  void Flush() override {}
  std::string Text;
};
