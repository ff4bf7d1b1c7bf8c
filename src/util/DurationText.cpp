/*
 * Shows a length as whole seconds when it divides evenly, else as milliseconds.
 */
#include "util/DurationText.h"

namespace util {

std::string DurationText(std::chrono::milliseconds length)
{
    return length.count() % 1000 == 0 ? std::to_string(length.count() / 1000) + " s"
                                      : std::to_string(length.count()) + " ms";
}

}  // namespace util
