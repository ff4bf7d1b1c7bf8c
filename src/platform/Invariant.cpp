/*
 * Prints the broken condition with its file and line to stderr, then aborts. It never returns.
 */
#include "platform/Invariant.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void InvariantFailed(const char* condition, const char* file, int line) noexcept
{
    std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

}  // namespace platform
