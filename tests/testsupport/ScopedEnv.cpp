/*
 * Saves the variable's old value, sets the new one, and on destruction restores the old value or
 * unsets it again.
 */
#include "testsupport/ScopedEnv.h"

#include <cstdlib>

namespace testsupport {

static void Assign(const std::string& name, const char* value)
{
    if (value == nullptr)
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), value, 1);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : m_name(std::move(name))
{
    // An unset variable leaves m_old empty, so the destructor unsets it.
    if (const char* old = std::getenv(m_name.c_str()))
        m_old = old;
    Assign(m_name, value);
}

ScopedEnv::~ScopedEnv()
{
    Assign(m_name, m_old ? m_old->c_str() : nullptr);
}

}  // namespace testsupport
