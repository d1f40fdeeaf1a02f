// The top level of the process: runs the driver and turns a failure nobody guarded into
// the report on standard error and exit status 1.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Os.h"
#include "TextOutput.h"

// The report of a failure nobody caught, CR LF line ends and an empty line after it.
std::string FailureReport(const std::string& className, const std::string& moduleName,
                          const std::string& message);

// Returns the exit status: 0 when the run reached its end and all output went out.
int RunProgram(const os::TArgumentList& arguments, TTextOutput& out, const std::string& moduleName,
               const std::function<void(const std::string&)>& writeError);
