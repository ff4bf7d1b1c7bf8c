// CViewSettingsReceiveLimits: the limits page. It edits the size limit (on, size in KB, the
// daily window from/to in which it applies) and the count limit (on, mails per account and
// run) of the configuration. The grid's values are held here as typed and reach the
// configuration only on the save (CommitSettings). There each value is checked: a window time
// must be HH:MM:SS from 00:00:00 to 23:59:59 and a number a whole number from 0 to
// kMaxLimit (an emptied row is none); a value that is not gets a message naming the row and the configuration keeps its
// previous value, so nothing typed here can make the receive engine hold back every mail. A
// value left as it was filled is kept as stored, even one an older file holds in another form.
// Main (UI) thread only.
#pragma once

#include <limits>
#include <string>

#include "console/model/CFormViewEx.h"

namespace console {

class Prompt;

// "HH:MM:SS" with two digits each, within a day.
bool IsTimeOfDay(const std::string& text);

class CViewSettingsReceiveLimits : public CFormViewEx {
public:
    // The rows' values as the grid shows them.
    struct Values {
        bool sizeOn = false;
        std::string sizeKB;
        std::string from;
        std::string to;
        bool limitOn = false;
        std::string limit;
    };

    CViewSettingsReceiveLimits(CMasterConfig& config, Prompt& prompt);

    const Values& Shown() const { return m_values; }
    // Written by the grid after each edit.
    Values& Edited() { return m_values; }
    void CommitSettings() override;

    static constexpr int kMaxLimit = std::numeric_limits<int>::max();

protected:
    void Fill() override;

private:
    // Stores the row's text into `target`, or tells why not and takes the kept value as the
    // row's value, so that committing again says nothing more.
    void CommitNumber(int captionId, std::string& text, int& target);
    void CommitTime(int captionId, std::string& text, std::string& target);

    Prompt& m_prompt;
    Values m_values;
};

}  // namespace console
