// SupportReportContents: what one support report carries and what it leaves out. Gather reads
// the files of the report's table (ReportFiles) and learns every password they hold first: each
// settings file is parsed and its password fields read (SettingsFileMask); one that does not
// parse is left out, and it and every settings backup, sent or not, is scanned for password
// values all the same (ScanPasswordValues). They all join the value mask. Then each file is
// taken as it goes: a settings file with its password values replaced by "***" and then the
// value mask over it, TelmoraStatisticsDatabase.txt as it is, records and logs with the value
// mask over them. Settings, marker and records come first, then the daily logs newest first,
// as long as the ZIP stays within its limit (each file's share estimated by compressing it);
// from the first daily log that does not fit on, the older ones are left out too. A file that
// cannot be read, is no regular file or is larger than the file limit is left out; the others go.
// Every file left out is named with why ("Not sent"). Nothing is logged here.
//
// The bytes that go are those BytesThatGo gives for an entry (the page's preview); with a copy
// folder, Gather also keeps them as temporary files there, for the archive (removed with the
// object). Move-only; one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/TempFile.h"
#include "platform/WholeFile.h"
#include "support/PasswordMask.h"
#include "support/ReportFiles.h"

namespace support {

class SupportReportContents {
public:
    struct Limits {
        std::uint64_t zipBytes = 20ULL * 1024 * 1024;
        std::uint64_t fileBytes = platform::kWholeFileCeiling;
    };

    struct Entry {
        ReportFile file;
        std::string name;          // the entry's name in the ZIP
        std::uint64_t zipBytes = 0;  // its share of the ZIP, as estimated
        std::unique_ptr<platform::TempFile> copy;  // the bytes that go, when kept
    };

    // A file left out, and the sentence that names it and says why.
    struct LeftOutFile {
        std::filesystem::path path;
        std::string why;
    };

    // `mask`: the passwords known beforehand (the configuration's, those given by hand); every
    // one the files hold is added. `copyFolder`: where the copies for the archive are kept;
    // empty: none are kept.
    static SupportReportContents Gather(const ReportSources& sources, PasswordMask mask, Limits limits,
                                        const std::filesystem::path& copyFolder = {});

    const std::vector<Entry>& Entries() const { return m_entries; }
    const std::vector<LeftOutFile>& LeftOut() const { return m_leftOut; }
    const PasswordMask& Mask() const { return m_mask; }

    // The lines of the report's "Not sent:" block, one per file left out, masked.
    std::vector<std::string> NotSentLines() const;

    // The bytes entry `index` carries, read and masked anew; or why it cannot be read now.
    [[nodiscard]] platform::Result<std::string> BytesThatGo(size_t index) const;

    // The ZIP's size as estimated from its entries.
    std::uint64_t EstimatedZipBytes() const;
    // Leaves out the last entry (the oldest daily log while there is one), naming it with
    // "<path> <whyLeftOut>"; false when no entry is left.
    bool LeaveOutLast(const std::string& whyLeftOut);
    // Leaves out entries from the last on until the estimated ZIP fits within `zipBytes`.
    void FitTo(std::uint64_t zipBytes, const std::string& whyLeftOut);

private:
    SupportReportContents(PasswordMask mask, Limits limits) : m_mask(std::move(mask)), m_limits(limits) {}

    void LearnPasswords(const ReportSources& sources, std::vector<ReportFile>& table);
    void Take(const ReportFile& file, const std::filesystem::path& copyFolder, bool& logsFull);
    void LeaveOut(const std::filesystem::path& path, std::string why);
    [[nodiscard]] platform::Result<std::string> Bytes(const ReportFile& file) const;

    PasswordMask m_mask;
    Limits m_limits;
    std::vector<Entry> m_entries;
    std::vector<LeftOutFile> m_leftOut;
};

}  // namespace support
