// CustomPreparsed: one header field the parsed mail looks at to find recipients.
#pragma once

#include <string>

struct CustomPreparsed {
    int enabled = 0;
    std::string header;
    int isRecipientHeader = 0;
};
