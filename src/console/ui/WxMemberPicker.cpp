#include "console/ui/WxMemberPicker.h"

namespace console {

std::optional<std::string> WxMemberPicker::PickOne()
{
    return std::nullopt;
}

std::optional<std::vector<std::string>> WxMemberPicker::PickMany(int /*mode*/)
{
    return std::nullopt;
}

}  // namespace console
