// FormatText: printf-style formatting into a std::string, for log lines and messages whose
// texts are fixed printf formats. Any length. Any thread.
#pragma once

#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
