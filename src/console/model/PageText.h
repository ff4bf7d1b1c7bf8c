// PageText: a page's message from the string table with its placeholders %1, %2, ... replaced
// by the arguments in order (each placeholder once). Any thread.
#pragma once

#include <initializer_list>
#include <string>

namespace console {

std::string PageText(int textId, std::initializer_list<std::string> arguments);

// A page's text about a settings file that cannot be read: `textId` with the run's line about
// it ("the ... cannot be read ...", worded to follow "sorvane10: ") as its first sentence;
// empty when `fault` is.
std::string UnreadableFileText(int textId, const std::string& fault);

}  // namespace console
