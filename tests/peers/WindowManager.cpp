/*
 * Starts openbox with a start-up command that creates a "ready" file, and counts it as started
 * only once that file exists. The wait also ends early if openbox exits, and the failure is then
 * reported with openbox's log.
 */
#include "peers/WindowManager.h"

#include <filesystem>
#include <stdexcept>

#include "testsupport/FileText.h"
#include "testsupport/WaitUntil.h"

namespace testsupport {

WindowManager::WindowManager()
{
    // openbox runs its start-up command once it has taken over the display.
    const std::filesystem::path ready = m_folder.Path() / "ready";
    m_process = std::make_unique<PeerProcess>(
        std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + ready.string()},
        (m_folder.Path() / "openbox.log").string());
    WaitUntil([&] { return std::filesystem::exists(ready) || !m_process->Running(); });
    // The file is checked again because the wait may have ended with the process exiting instead.
    if (!std::filesystem::exists(ready))
        throw std::runtime_error("openbox did not start: " + LogText());
}

WindowManager::~WindowManager() { m_process->Stop(); }

std::string WindowManager::LogText() const { return ReadFileText(m_folder.Path() / "openbox.log"); }

}  // namespace testsupport
