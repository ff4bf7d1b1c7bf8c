/*
 * Collects the masked files a support report sends, and the reason for each one it refuses. Gather
 * learns the passwords of the settings files and backups before it takes any file, so the value
 * mask is complete for every file. Take then masks each file through Bytes and keeps it only while
 * the running ZIP estimate, built from DeflatedSize and EntryOverhead, stays within the limit.
 * LeaveOutLast and FitTo drop kept entries later, and every refusal goes through LeaveOut.
 */
#include "support/SupportReportContents.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

#include "archive/ArchiveEntryName.h"
#include "config/XmlDocument.h"
#include "platform/SecureClear.h"
#include "support/PasswordScan.h"
#include "support/ReportFileReader.h"
#include "support/SettingsFileMask.h"

namespace support {

namespace {

// The end of a ZIP's central directory, with room for the ZIP64 records.
constexpr std::uint64_t kEndOfZip = 22 + 76;

// What an entry adds to a ZIP besides its compressed bytes: its local header (30 bytes), its
// data descriptor (up to 24), its central directory entry (46), its name in both, and room for
// extra fields.
std::uint64_t EntryOverhead(const std::string& name)
{
    // Example: a 20-character name gives 30 + 24 + 46 + 40 + 64 = 204 bytes on top of the
    // compressed data.
    return 30 + 24 + 46 + 2 * static_cast<std::uint64_t>(name.size()) + 64;
}

// The size of `bytes` deflated at zlib's default level, as a ZIP entry stores them; the archive
// compresses at least as well.
std::uint64_t DeflatedSize(std::string_view bytes)
{
    z_stream stream{};
    // A negative window size asks for raw deflate without zlib's header and checksum, the form a
    // ZIP entry stores.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();  // deflateInit2 fails only for want of memory with these values
    unsigned char out[65536];
    std::uint64_t total = 0;
    size_t pos = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // avail_in is a uInt, so larger input goes in slices; empty input still makes one Z_FINISH
        // pass.
        const size_t chunk = std::min<size_t>(bytes.size() - pos, UINT_MAX / 2);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + pos));
        stream.avail_in = static_cast<uInt>(chunk);
        const bool last = pos + chunk == bytes.size();
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            total += sizeof out - stream.avail_out;
        } while (stream.avail_out == 0 && status != Z_STREAM_END);
        // Advances by what deflate consumed, so any input it did not take is offered again in the
        // next slice.
        pos += chunk - stream.avail_in;
    }
    deflateEnd(&stream);
    return total;
}

platform::Result<platform::TempFile> CopyOf(std::string_view bytes, const std::filesystem::path& folder)
{
    auto copy = platform::TempFile::Create(folder, "support");
    if (!copy)
        return copy.Error();
    if (auto written = copy.Value().Write(bytes); !written)
        return written.Error();
    return copy;
}

}  // namespace

SupportReportContents SupportReportContents::Gather(const ReportSources& sources, PasswordMask mask, Limits limits,
                                                    const std::filesystem::path& copyFolder)
{
    SupportReportContents contents(std::move(mask), limits);
    std::vector<ReportFile> table = ReportFileTable(sources);
    // Passwords are learned before any file is taken, so a log early in the table is masked with
    // passwords found in a settings file later in it.
    contents.LearnPasswords(sources, table);
    // Shared by all Take calls: daily logs come newest first, so once one is refused for size,
    // every older one is refused too.
    bool logsFull = false;
    for (const ReportFile& file : table)
        contents.Take(file, copyFolder, logsFull);
    return contents;
}

void SupportReportContents::LearnPasswords(const ReportSources& sources, std::vector<ReportFile>& table)
{
    // Each password joins the mask alone and with each of its users; the found copies are wiped
    // once the mask holds them.
    const auto learn = [this](FoundSecrets found) {
        for (FoundSecrets::Password& password : found.passwords) {
            m_mask.AddPassword(password.value);
            for (const std::string& user : password.users)
                m_mask.AddPassword(password.value, user);
            platform::SecureClear(password.value);
        }
        for (std::string& link : found.feedLinks) {
            m_mask.AddLinkSecrets(link);
            platform::SecureClear(link);
        }
    };
    // Settings files that cannot be read or parsed are erased from the table here, so Take never
    // reads them again; the iterator comes from erase to stay valid.
    for (auto file = table.begin(); file != table.end();) {
        if (file->kind != ReportFileKind::Settings) {
            ++file;
            continue;
        }
        auto bytes = ReadReportFile(file->path, m_limits.fileBytes);
        if (!bytes) {
            LeaveOut(file->path, bytes.Error().text);
            file = table.erase(file);
            continue;
        }
        auto masked = MaskSettingsFile(bytes.Value());
        if (masked) {
            learn(std::move(masked.Value().secrets));
            ++file;
        } else {
            // A file that does not parse still gets a plain scan for password values, so its
            // secrets are masked in the files that do go.
            learn(ScanPasswordValues(bytes.Value()));
            LeaveOut(file->path, file->path.string() + " is not well-formed XML: " + masked.Error().text);
            file = table.erase(file);
        }
    }
    // A backup holds the passwords of its day, which older logs may show.
    for (const std::filesystem::path& backup : SettingsBackups(sources.dataFolder))
        if (auto bytes = ReadReportFile(backup, m_limits.fileBytes))
            learn(ScanPasswordValues(bytes.Value()));
}

void SupportReportContents::Take(const ReportFile& file, const std::filesystem::path& copyFolder, bool& logsFull)
{
    const std::string notFitting = " does not fit into the report's " + ByteCountText(m_limits.zipBytes);
    if (file.kind == ReportFileKind::DailyLog && logsFull) {
        LeaveOut(file.path, file.path.string() + notFitting);
        return;
    }
    auto name = kvArchive::EntryNameForPath(file.path);
    if (!name) {
        LeaveOut(file.path, file.path.string() + " cannot be named in a ZIP: " + name.Error().text);
        return;
    }
    auto bytes = Bytes(file);
    if (!bytes) {
        LeaveOut(file.path, bytes.Error().text);
        return;
    }
    Entry entry{file, name.Value(), DeflatedSize(bytes.Value()) + EntryOverhead(name.Value()), nullptr};
    // Example: with 19.5 MiB estimated and a 20 MiB limit, a 1 MiB entry is refused; only a
    // refused daily log stops the later logs.
    if (EstimatedZipBytes() + entry.zipBytes > m_limits.zipBytes) {
        logsFull = logsFull || file.kind == ReportFileKind::DailyLog;
        LeaveOut(file.path, file.path.string() + notFitting);
        return;
    }
    // Without a copy folder the entry keeps a null copy, which BuildSupportArchive does not
    // accept.
    if (!copyFolder.empty()) {
        auto copy = CopyOf(bytes.Value(), copyFolder);
        if (!copy) {
            LeaveOut(file.path, file.path.string() + " cannot be copied for the report: " + copy.Error().text);
            return;
        }
        entry.copy = std::make_unique<platform::TempFile>(std::move(copy.Value()));
    }
    m_entries.push_back(std::move(entry));
}

platform::Result<std::string> SupportReportContents::Bytes(const ReportFile& file) const
{
    auto bytes = ReadReportFile(file.path, m_limits.fileBytes);
    if (!bytes || file.kind == ReportFileKind::Marker)
        return bytes;
    if (file.kind != ReportFileKind::Settings)
        return m_mask.Mask(bytes.Value());
    // Settings files get the field mask first; one that no longer parses now is refused instead of
    // sent.
    auto masked = MaskSettingsFile(bytes.Value());
    if (!masked)
        return platform::PermanentFailure(file.path.string() + " is not well-formed XML: " + masked.Error().text);
    std::string& maskedBytes = masked.Value().bytes;
    if (config::DetectXmlByteOrder(maskedBytes) == config::XmlByteOrder::Utf8)
        return m_mask.Mask(maskedBytes);
    // The value mask reads UTF-8: a UTF-16 file goes only where its text holds nothing it would
    // mask, as "***" written into UTF-16 bytes would break the file.
    auto text = config::XmlFileText(maskedBytes);
    // Text that cannot be decoded is refused too, as the value mask could not be checked against
    // it.
    if (!text || m_mask.Mask(text.Value()) != text.Value())
        return platform::PermanentFailure(file.path.string() +
                                          " is UTF-16 and holds a secret outside its password fields");
    return std::move(maskedBytes);
}

void SupportReportContents::LeaveOut(const std::filesystem::path& path, std::string why)
{
    m_leftOut.push_back({path, std::move(why)});
}

std::vector<std::string> SupportReportContents::NotSentLines() const
{
    std::vector<std::string> lines;
    // The reasons carry paths and parser messages, so they pass through the same value mask as the
    // files.
    for (const LeftOutFile& file : m_leftOut)
        lines.push_back(m_mask.Mask(file.why));
    return lines;
}

platform::Result<std::string> SupportReportContents::BytesThatGo(size_t index) const
{
    if (index >= m_entries.size())
        return platform::PermanentFailure("the report holds no file " + std::to_string(index));
    return Bytes(m_entries[index].file);
}

std::uint64_t SupportReportContents::EstimatedZipBytes() const
{
    // Starts from the end records, so empty contents already estimate 98 bytes.
    std::uint64_t total = kEndOfZip;
    for (const Entry& entry : m_entries)
        total += entry.zipBytes;
    return total;
}

bool SupportReportContents::LeaveOutLast(const std::string& whyLeftOut)
{
    if (m_entries.empty())
        return false;
    // Daily logs follow every other kind and run newest first, so the last daily log is the
    // oldest.
    auto last = std::find_if(m_entries.rbegin(), m_entries.rend(),
                             [](const Entry& entry) { return entry.file.kind == ReportFileKind::DailyLog; });
    // std::prev of base() is the found log itself; without one, the last entry goes: [settings,
    // log A, log B] loses log B, and [settings, marker] loses the marker.
    const auto gone = last == m_entries.rend() ? std::prev(m_entries.end()) : std::prev(last.base());
    LeaveOut(gone->file.path, gone->file.path.string() + " " + whyLeftOut);
    m_entries.erase(gone);
    return true;
}

void SupportReportContents::FitTo(std::uint64_t zipBytes, const std::string& whyLeftOut)
{
    // Stops when the estimate fits or no entry remains; the loop body is empty because
    // LeaveOutLast does the work.
    while (EstimatedZipBytes() > zipBytes && LeaveOutLast(whyLeftOut)) {
    }
}

}  // namespace support
