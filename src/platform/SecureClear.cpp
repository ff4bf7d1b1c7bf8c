#include "platform/SecureClear.h"

#include <string.h>

namespace platform {

void SecureClear(std::string& secret) noexcept
{
    // explicit_bzero is not optimised away, unlike a memset before the buffer dies.
    explicit_bzero(secret.data(), secret.capacity());
    secret.clear();
}

}  // namespace platform
