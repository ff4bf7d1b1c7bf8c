// The time the maker signed an update list: the value "Signed" of the section "UPDATES", in
// UTC as "2026-12-12T10:00:00Z". The signature covers it, so an old list served again cannot
// pass for a new one: the updater refuses a list signed before the last one it accepted.
// Pure functions; any thread. A missing or malformed time is a Permanent failure.
#pragma once

#include <string_view>

#include "platform/Clock.h"
#include "platform/Result.h"
#include "util/CIniFile.h"

namespace update {

[[nodiscard]] platform::Result<platform::TimePoint> ParseSigningTime(std::string_view text);
[[nodiscard]] platform::Result<platform::TimePoint> ListSigningTime(const CIniFile& list);

}  // namespace update
