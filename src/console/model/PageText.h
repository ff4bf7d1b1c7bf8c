// PageText: a page's message from the string table with its placeholders %1, %2, ... replaced
// by the arguments in order (each placeholder once). Any thread.
#pragma once

#include <initializer_list>
#include <string>

namespace console {

std::string PageText(int textId, std::initializer_list<std::string> arguments);

}  // namespace console
