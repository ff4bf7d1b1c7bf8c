// Overwrites a secret's characters with zeros in their own buffer before the text is emptied,
// so copies of passwords do not linger in freed memory.
#pragma once

#include <string>

namespace platform {

void SecureClear(std::string& secret) noexcept;

}  // namespace platform
