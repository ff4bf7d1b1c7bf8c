// Runs a short-lived helper program (openssl, doveadm) for the test peers and waits for it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs argv[0] (searched on PATH) with an argument vector, no shell. Returns its standard
// output; throws std::runtime_error with the output when it fails or runs past the generous
// bound of WaitUntil.
std::string RunCommand(const std::vector<std::string>& argv);

}  // namespace testsupport
