// CLogging: the log writer of the daily log files. One instance in the application object.
#pragma once

class CLogging {
public:
    virtual ~CLogging() = default;
};
