// Checks for names that come from outside (account names, header parameters, attachment and
// archive entry names) before they become one component of a path: no '/', no "..", no NUL,
// no leading '.', not empty. Pure functions; any thread.
#pragma once

#include <string_view>

#include "platform/Result.h"

namespace platform {

[[nodiscard]] Result<void> CheckPathComponent(std::string_view name);

}  // namespace platform
