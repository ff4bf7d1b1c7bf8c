// Memory dumps around an address: centred on it, whole 64-byte lines, clipped to the readable
// mapping that holds it, and no fault for memory that cannot be read.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreport/ReportSections.h"
#include "testsupport/FileText.h"
#include "testsupport/TempDir.h"

namespace {

// The dump written for `address`, one string per line without the line end.
std::vector<std::string> DumpLines(std::uintptr_t address)
{
    testsupport::TempDir folder;
    const std::string path = (folder.Path() / "dump").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    {
        crashreport::ReportWriter out(fd);
        crashreport::DumpMemoryAround(out, address);
    }
    ::close(fd);
    std::vector<std::string> lines;
    std::istringstream text(testsupport::ReadFileText(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line.substr(0, line.size() - 1));
    return lines;
}

std::string AddressText(std::uintptr_t address)
{
    char text[32];
    std::snprintf(text, sizeof text, "   0x%08lX ", static_cast<unsigned long>(address));
    return text;
}

class MemoryDump : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three pages: readable, unreadable, readable; each its own mapping.
        m_pages = static_cast<unsigned char*>(::mmap(nullptr, 3 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(m_pages, MAP_FAILED);
        for (std::size_t i = 0; i < 3 * kPage; ++i)
            m_pages[i] = static_cast<unsigned char>(i);
        ASSERT_EQ(::mprotect(m_pages + kPage, kPage, PROT_NONE), 0);
    }
    void TearDown() override { ::munmap(m_pages, 3 * kPage); }

    std::uintptr_t At(std::size_t offset) const { return reinterpret_cast<std::uintptr_t>(m_pages) + offset; }

    static constexpr std::size_t kPage = 4096;
    unsigned char* m_pages = nullptr;
};

TEST_F(MemoryDump, IsCentredOnTheAddressInWholeLines)
{
    const std::vector<std::string> lines = DumpLines(At(2048 + 5));
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines.front().substr(0, AddressText(At(2048 - 512)).size()), AddressText(At(2048 - 512)));
    EXPECT_EQ(lines.back().substr(0, AddressText(At(2048 + 512 - 64)).size()), AddressText(At(2048 + 512 - 64)));
    // Bytes i % 256 from the line's offset: 0x00 at offset 1536.
    EXPECT_EQ(lines.front().substr(lines.front().find(' ', 5), 24), " 00 01 02 03 04 05 06 07");
}

TEST_F(MemoryDump, StopsAtTheEndOfTheReadableMapping)
{
    const std::vector<std::string> lines = DumpLines(At(kPage - 8));
    ASSERT_EQ(lines.size(), 9u);  // from 512 below the address, rounded down to a line, to the page end
    EXPECT_EQ(lines.back().substr(0, AddressText(At(kPage - 64)).size()), AddressText(At(kPage - 64)));
}

TEST_F(MemoryDump, StartsAtTheBeginningOfTheReadableMapping)
{
    const std::vector<std::string> lines = DumpLines(At(2 * kPage + 100));
    ASSERT_EQ(lines.size(), 9u);  // from the page start to 512 above the address, rounded down to a line
    EXPECT_EQ(lines.front().substr(0, AddressText(At(2 * kPage)).size()), AddressText(At(2 * kPage)));
}

TEST_F(MemoryDump, UnreadableMemoryIsNamedNotTouched)
{
    const std::vector<std::string> lines = DumpLines(At(kPage + 100));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().rfind("   Unable to get base address of the memory at 0x", 0), 0u) << lines.front();
}

}  // namespace
