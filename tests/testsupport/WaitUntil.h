// Waiting for a state that another process or thread brings about, instead of sleeping for a
// time a busy machine may overrun: the state is asked for again and again until it holds or a
// generous bound has passed. A slow machine makes the wait longer, never the test red.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Long enough for a sanitizer build on a machine at load 28 on 8 cores; a wait that reaches it
// waits for a state that never comes.
inline constexpr std::chrono::milliseconds kGenerousWait = std::chrono::minutes(2);

// Asks `holds` every `poll` until it returns true; false when `bound` passed first. `holds` is
// asked once at least, and once more when the bound has passed.
template <typename State>
bool WaitUntil(State&& holds, std::chrono::milliseconds bound = kGenerousWait,
               std::chrono::milliseconds poll = std::chrono::milliseconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return holds();
        std::this_thread::sleep_for(poll);
    }
    return true;
}

}  // namespace testsupport
