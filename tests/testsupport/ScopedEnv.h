// Sets (or unsets, for nullptr) an environment variable for the life of the object and puts
// the old value back afterwards.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace testsupport
