#include "peers/WindowManager.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "testsupport/FileText.h"

namespace testsupport {

WindowManager::WindowManager()
{
    // openbox runs its start-up command once it has taken over the display.
    const std::filesystem::path ready = m_folder.Path() / "ready";
    m_process = std::make_unique<PeerProcess>(
        std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + ready.string()},
        (m_folder.Path() / "openbox.log").string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(ready)) {
        if (!m_process->Running() || std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("openbox did not start: " + LogText());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

WindowManager::~WindowManager() { m_process->Stop(); }

std::string WindowManager::LogText() const { return ReadFileText(m_folder.Path() / "openbox.log"); }

}  // namespace testsupport
