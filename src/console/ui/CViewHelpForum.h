// CViewHelpForum: the Support Forum page. The console embeds no browser: the page names the
// forum and links to it; the link opens the desktop's browser. Main (UI) thread only.
#pragma once

#include "console/ui/ConsolePages.h"

namespace console {

class CViewHelpForum : public CPageView {
public:
    CViewHelpForum(wxWindow* parent, const wxString& name, CFormViewEx& page, const PageServices& services);
};

}  // namespace console
