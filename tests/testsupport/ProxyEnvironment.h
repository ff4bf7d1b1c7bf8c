// The proxy that libcurl takes from the environment, for the life of the object: the one
// variable given (http_proxy or https_proxy) names `proxy`, every other proxy variable is
// unset, so that what the machine running the tests has set changes nothing. A null `variable`
// leaves no proxy at all.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "testsupport/ScopedEnv.h"

namespace testsupport {

class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const char* variable = nullptr, const std::string& proxy = {})
    {
        static constexpr std::array<const char*, 7> kVariables = {"http_proxy",  "https_proxy", "HTTPS_PROXY", "all_proxy",
                                                                  "ALL_PROXY",   "no_proxy",    "NO_PROXY"};
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            const bool named = variable != nullptr && std::string(variable) == kVariables[i];
            m_scopes[i] = std::make_unique<ScopedEnv>(kVariables[i], named ? proxy.c_str() : nullptr);
        }
    }

private:
    std::array<std::unique_ptr<ScopedEnv>, 7> m_scopes;
};

}  // namespace testsupport
