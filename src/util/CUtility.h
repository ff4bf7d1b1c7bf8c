// CUtility: shared helpers of the application: encodings, address checks, digests, stored
// passwords, system facts and file helpers. One instance in the application object; it holds
// no state that an operation reads, so the helpers are static. Any thread unless noted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CUtility {
public:
    virtual ~CUtility() = default;

    // --- encodings, address and header helpers, digests, stored passwords ---

    // --- end of encodings block ---

    // --- system facts and file helpers ---

    // --- end of system facts block ---
};
