// The regular-expression tester's "Match": the matching of routing conditions with the
// operator Regex (the whole text must match). Any thread.
#pragma once

#include <string>

#include "platform/LogLine.h"

namespace console {

// "Success" when `pattern` matches the whole `text`, otherwise "Fail" (also for a pattern that
// does not compile, which `log` receives a line about).
std::string RegexTesterResult(const std::string& pattern, const std::string& text, const LogLineWriter& log = {});

}  // namespace console
