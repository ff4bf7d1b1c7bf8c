// A window manager for the console's tests: openbox on the X display of $DISPLAY (the test's
// virtual display), stopped when the object dies. Under it, windows get decorations, the work
// area and the placement a desktop gives them, which a bare virtual display does not.
// A window manager that cannot start makes the constructor throw, so the test fails.
#pragma once

#include <memory>
#include <string>

#include "peers/PeerProcess.h"
#include "testsupport/TempDir.h"

namespace testsupport {

class WindowManager {
public:
    // Returns once the window manager manages the display.
    WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager();

    std::string LogText() const;

private:
    TempDir m_folder;
    std::unique_ptr<PeerProcess> m_process;
};

}  // namespace testsupport
