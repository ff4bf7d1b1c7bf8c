// CSettingsFolderMove: "Settings path ...". Moves the four configuration files into a chosen
// folder and makes it the data folder. The new folder is written into the registry store at
// once, so that a later "No" to the save question cannot leave the program pointing at the old
// folder while its files have gone. A file that already exists in the new folder is kept as
// "<name>.old"; every file that cannot be moved is reported by name and cause. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "console/model/CSettingsSaver.h"
#include "console/model/ConsoleBackend.h"
#include "console/model/ConsoleServices.h"

namespace console {

class CSettingsFolderMove {
public:
    CSettingsFolderMove(CMasterConfig& config, ConsoleBackend& backend, const CSettingsSaver& saver, Prompt& prompt)
        : m_config(config), m_backend(backend), m_saver(saver), m_prompt(prompt)
    {
    }

    // The folder the user chose. Nothing happens when it is the data folder already (also
    // through another spelling or a link).
    void MoveTo(std::string folder);
    // The folder browser gave no folder: logged, shown only with a non-zero system error.
    void ReportNoFolder(int systemError);

    // The files that could not be moved by the last MoveTo, each "name: cause".
    const std::vector<std::string>& Failures() const { return m_failures; }

private:
    void MoveFile(const std::string& oldFolder, const std::string& newFolder, const char* name);
    void LogAdmin(const std::string& text) const;

    CMasterConfig& m_config;
    ConsoleBackend& m_backend;
    const CSettingsSaver& m_saver;
    Prompt& m_prompt;
    std::vector<std::string> m_failures;
};

}  // namespace console
