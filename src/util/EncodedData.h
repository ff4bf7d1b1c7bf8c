// _EncodedData: the output of the Base64, quoted-printable and Q encoders and decoders, a plain
// value that owns its bytes. The bytes may hold credentials (AUTH lines, stored passwords), so
// FreeEncodedBuffer overwrites them with zeros before it empties the record. Any thread.
#pragma once

#include <string>

#include "platform/SecureClear.h"

struct _EncodedData {
    std::string bytes;

    int Length() const { return static_cast<int>(bytes.size()); }
};

inline void FreeEncodedBuffer(_EncodedData& data) noexcept
{
    platform::SecureClear(data.bytes);
}
