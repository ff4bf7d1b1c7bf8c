// INVARIANT(condition): an always-on check for conditions that only a bug can break.
// A broken invariant ends the process (abort), so the crash reporter sees it; it is
// never turned into an error value and never compiled out in release builds.
#pragma once

namespace platform {
[[noreturn]] void InvariantFailed(const char* condition, const char* file, int line) noexcept;
}

#define INVARIANT(condition) \
    ((condition) ? static_cast<void>(0) : ::platform::InvariantFailed(#condition, __FILE__, __LINE__))
