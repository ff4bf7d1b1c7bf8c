// FormatText: printf-style formatting into a std::string, for the receive run's log lines,
// whose texts are fixed printf formats. Any thread.
#pragma once

#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
