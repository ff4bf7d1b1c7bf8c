/*
 * Formats the countdown caption and steps the count down once per tick, never below zero.
 */
#include "console/model/CDelayMessageBox2.h"

namespace console {

std::string CDelayMessageBox2::Caption() const
{
    return m_prefix + " " + std::to_string(m_secondsLeft);
}

bool CDelayMessageBox2::Tick()
{
    if (m_secondsLeft > 0)
        --m_secondsLeft;
    return m_secondsLeft == 0 && m_bAutoClose;
}

}  // namespace console
