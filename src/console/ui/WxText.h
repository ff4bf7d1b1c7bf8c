// The text of a string id as the pages' windows show it. Main (UI) thread only.
#pragma once

#include <wx/string.h>

#include "platform/StringTable.h"

namespace console {

inline wxString WxText(int id)
{
    return wxString::FromUTF8(platform::LoadString(id));
}

}  // namespace console
