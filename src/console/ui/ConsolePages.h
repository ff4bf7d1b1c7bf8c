// The console's pages by command id: the page model and the window that renders it, built
// together so the window can hold the model's own type. A command without an entry gets a
// page that shows only its name. Main (UI) thread only.
#pragma once

#include <functional>
#include <memory>

#include <wx/window.h>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"
#include "console/model/ConsoleServices.h"
#include "console/ui/CPageView.h"

class CSorvane10App;

namespace console {

class CMainFrame;

// What a page may reach besides its model: the program, the desktop and the frame.
struct PageServices {
    CSorvane10App& app;
    ConsoleBackend& backend;
    Prompt& prompt;
    StatusPane& statusPane;
    Launcher& launcher;
    MemberPicker& memberPicker;
    CMainFrame& frame;
};

struct ConsolePage {
    std::unique_ptr<CFormViewEx> model;  // null: the command has no page of its own yet
    using ViewMaker = std::function<CPageView*(wxWindow* parent, const wxString& name)>;
    ViewMaker makeView;
};

ConsolePage MakeConsolePage(int commandId, const PageServices& services);

}  // namespace console
