// CReporting: the statistics database. One instance in the application object; constructed
// with every flag 0, every text empty and no connection.
#pragma once

class CReporting {
public:
    virtual ~CReporting() = default;
};
