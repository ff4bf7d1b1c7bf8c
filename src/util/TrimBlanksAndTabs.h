// Removes leading and trailing blanks and tabs of a text in place (CR and LF stay, unlike
// util::Trim). Any thread.
#pragma once

#include <string>

void TrimBlanksAndTabs(std::string& text);
