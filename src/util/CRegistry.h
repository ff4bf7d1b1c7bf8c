// CRegistry: the product's registry key "SOFTWARE\<key path>\V4" ("DRAVEL\SORVANE" for this
// product) in our registry store (platform::RegistryStore, <root>/etc/dravel/sorvane/registry.ini).
// Made on the stack by its user. Every failure (no key path, a store that cannot be read or
// written, a missing or unreadable value) gives false and nothing else; nothing throws.
// Writes are atomic. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryStore.h"

class CRegistry {
public:
    explicit CRegistry(std::string keyPath = {}, platform::RegistryStore store = platform::RegistryStore())
        : m_keyPath(std::move(keyPath)), m_store(std::move(store))
    {
    }
    virtual ~CRegistry() = default;

    // The path of the version key, created in the store when missing (also when only reading,
    // as the registry did); nullopt without a key path or when a step failed.
    std::optional<std::string> OpenVersionKey(bool forWriting) const;

    // The value's bytes (strings as their UTF-8 bytes, numbers little-endian, a date-time
    // record as its 12 bytes); false and an empty buffer when the value cannot be read.
    bool ReadValue(std::string_view name, std::vector<std::uint8_t>& buffer) const;

    // Stores the 12-byte date-time record (the time of the last update check under "6"), kept
    // in the store as a readable date, time and status word.
    bool WriteBinaryValue(const platform::OleDateTime& record, std::string_view name) const;
    // Stores a text value (REG_SZ).
    bool WriteTextValue(std::string_view name, const std::string& text) const;

    std::string m_keyPath;  // below "SOFTWARE"; empty: not set
    std::string m_product;

private:
    platform::RegistryStore m_store;
};
