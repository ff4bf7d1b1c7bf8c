// CUtility: shared helpers of the application (system facts, encodings, address checks).
// One instance in the application object; it holds no state that an operation reads.
#pragma once

class CUtility {
public:
    virtual ~CUtility() = default;
};
