// A TCP listener on 127.0.0.1 whose accept queue is full and never served: a further
// connection attempt gets no answer at all (its SYN is dropped), as from a host behind a
// firewall that drops packets. Closed when the object dies.
#pragma once

#include <vector>

#include "platform/UniqueFd.h"

namespace testsupport {

class FullListener {
public:
    FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    int Port() const { return m_port; }

private:
    platform::UniqueFd m_listener;
    int m_port = 0;
    std::vector<platform::UniqueFd> m_fillers;
};

}  // namespace testsupport
