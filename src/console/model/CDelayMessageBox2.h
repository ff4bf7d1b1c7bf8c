// CDelayMessageBox2's countdown without a window: a caption "<prefix> <seconds>" that starts at
// 5, loses one per timer tick and asks the box to close when it reaches 0. The wx box shows
// Caption() and calls Tick() once a second. Main thread only.
#pragma once

#include <string>

namespace console {

class CDelayMessageBox2 {
public:
    static constexpr int kSeconds = 5;

    explicit CDelayMessageBox2(std::string prefix = "seconds remaining:") : m_prefix(std::move(prefix)) {}

    std::string Caption() const;
    int SecondsLeft() const { return m_secondsLeft; }
    // One timer tick; true when the box should now close itself.
    bool Tick();
    // While seconds remain with Cancel blocked, the buttons do nothing.
    bool ButtonsBlocked() const { return m_bBlockCancel && m_secondsLeft > 0; }

private:
    std::string m_prefix;
    int m_secondsLeft = kSeconds;
    bool m_bAutoClose = true;
    bool m_bBlockCancel = false;
};

}  // namespace console
