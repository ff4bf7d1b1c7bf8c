// The receive run's log lines are fixed printf formats; the formatter lives in util.
#pragma once

#include "util/FormatText.h"
