/*
 * Rejects a name that cannot stand as one path component and returns a Permanent failure naming
 * the first rule it breaks. The rules are checked in a fixed order.
 */
#include "platform/PathComponent.h"

namespace platform {

Result<void> CheckPathComponent(std::string_view name)
{
    if (name.empty())
        return PermanentFailure("the name is empty");
    if (name.find('\0') != std::string_view::npos)
        return PermanentFailure("the name contains a NUL character");
    if (name.find('/') != std::string_view::npos)
        return PermanentFailure("the name contains '/'");
    // Any "..", not only a whole component, is refused, so "a..b" fails too.
    if (name.find("..") != std::string_view::npos)
        return PermanentFailure("the name contains \"..\"");
    // Runs after the empty check, so front() has a character; this is what refuses ".".
    if (name.front() == '.')
        return PermanentFailure("the name starts with '.'");
    return {};
}

}  // namespace platform
