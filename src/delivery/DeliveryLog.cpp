/*
 * Formats a steady-clock duration as seconds through printf's "%f" (six decimals).
 */
#include "delivery/DeliveryLog.h"

#include <cstdio>

std::string SecondsText(std::chrono::steady_clock::duration elapsed)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", std::chrono::duration<double>(elapsed).count());
    return text;
}
