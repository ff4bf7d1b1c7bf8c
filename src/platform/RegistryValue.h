// The typed values of our registry store and their readable text form in registry.ini:
//   sz:"text"                          a string (UTF-8; '"', '\' and control bytes escaped)
//   dword:123                          a 32-bit number
//   hex:0a1b2c                         bytes
//   datetime:2026-12-12 13:54:30 valid a COleDateTime record (local date and time, status word)
// Pure functions on values; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Clock.h"
#include "platform/Result.h"

namespace platform {

// The 12 bytes of a COleDateTime: an OLE automation date (days since 30 December 1899, the
// fraction being the local time of day) and its status (0 valid, 1 invalid, 2 null).
struct OleDateTime {
    double date = 0;
    std::int32_t status = 0;

    static constexpr std::int32_t kValid = 0;

    static OleDateTime FromLocalTime(TimePoint when);
    static OleDateTime FromTm(const std::tm& local);
    // The calendar fields of the date, rounded to the second; nullopt outside years 100-9999.
    std::optional<std::tm> ToTm() const;

    // Little-endian double followed by the little-endian status, as the registry held them.
    std::array<std::uint8_t, 12> ToBytes() const;
    static std::optional<OleDateTime> FromBytes(std::span<const std::uint8_t> bytes);

    bool operator==(const OleDateTime&) const = default;
};

using RegistryBinary = std::vector<std::uint8_t>;
using RegistryValue = std::variant<std::string, std::uint32_t, RegistryBinary, OleDateTime>;

// The value's bytes as a reader of the Windows registry got them: string bytes (no NUL), a
// little-endian number, the bytes, or the 12-byte date record.
RegistryBinary RegistryValueBytes(const RegistryValue& value);

std::string FormatRegistryValue(const RegistryValue& value);
[[nodiscard]] Result<RegistryValue> ParseRegistryValue(std::string_view text);

}  // namespace platform
