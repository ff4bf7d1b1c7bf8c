// DurationText: a bound of time as the logs and messages show it. Pure; any thread.
#pragma once

#include <chrono>
#include <string>

namespace util {

// "30 s"; "1500 ms" for a length of no whole seconds (as tests lower the bounds).
std::string DurationText(std::chrono::milliseconds length);

}  // namespace util
