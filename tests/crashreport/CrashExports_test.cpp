// The library's exports as a host binds them: the flags word with its default, the report
// folder with its default and its trailing-slash rule, and a folder too long for the buffer.
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

// Binds the library's four exports by name from a fresh dlopen, as a host does.
class CrashExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CRASH_LIBRARY must be defined as the library's path when this test is compiled.
        m_library = ::dlopen(CRASH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << ::dlerror();
        m_setFlags = reinterpret_cast<int (*)(std::uint32_t)>(::dlsym(m_library, "SetEXCPTHDLRFlags"));
        m_getFlags = reinterpret_cast<std::uint32_t (*)()>(::dlsym(m_library, "GetEXCPTHDLRFlags"));
        m_setDirectory = reinterpret_cast<int (*)(const char*)>(::dlsym(m_library, "SetEXCPTHDLRDirectory"));
        m_getDirectory = reinterpret_cast<const char* (*)()>(::dlsym(m_library, "GetEXCPTHDLRDirectory"));
        // A missing export fails SetUp before any test calls through a null pointer.
        ASSERT_TRUE(m_setFlags && m_getFlags && m_setDirectory && m_getDirectory);
    }
    void TearDown() override
    {
        // A failed load in SetUp leaves m_library null, so there is nothing to close.
        if (m_library != nullptr) {
            EXPECT_EQ(::dlclose(m_library), 0);
        }
    }

    // Loading reads the registry store and the data folder below the system root.
    testsupport::TempDir m_root;
    // Declared after m_root, so the folder exists before its path is read, and the variable is set
    // before SetUp loads the library.
    testsupport::ScopedEnv m_rootVariable{"SORVANE_ROOT", m_root.Path().c_str()};
    void* m_library = nullptr;
    int (*m_setFlags)(std::uint32_t) = nullptr;
    std::uint32_t (*m_getFlags)() = nullptr;
    int (*m_setDirectory)(const char*) = nullptr;
    const char* (*m_getDirectory)() = nullptr;
};

TEST_F(CrashExports, DefaultsAreEverythingButModuleVariablesAndTheLogsFolder)
{
    EXPECT_EQ(m_getFlags(), 0xFF7Bu);
    EXPECT_EQ(std::string(m_getDirectory()), m_root.Path().string() + "/var/lib/dravel/Telmora Sorvane 10/Logs");
}

TEST_F(CrashExports, FlagsAreReplaced)
{
    // The word replaces the old one whole: 0xFF7B becomes 0xFF7F, not a mix of both.
    EXPECT_EQ(m_setFlags(0xFF7F), 1);
    EXPECT_EQ(m_getFlags(), 0xFF7Fu);
}

TEST_F(CrashExports, FolderIsStoredWithoutOneTrailingSlash)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    // Only one trailing slash goes: "/var/log//" keeps one, and "/" alone is kept.
    for (const Case& c : {Case{"/var/log/sorvane/", "/var/log/sorvane"}, Case{"/var/log//", "/var/log/"},
                          Case{"/srv/reports", "/srv/reports"}, Case{"/", "/"}}) {
        EXPECT_EQ(m_setDirectory(c.given), 1);
        EXPECT_EQ(std::string(m_getDirectory()), c.stored) << c.given;
    }
}

TEST_F(CrashExports, FolderTooLongForTheBufferLeavesTheOldOne)
{
    ASSERT_EQ(m_setDirectory("/srv/reports"), 1);
    const std::string tooLong = "/" + std::string(5000, 'a');
    // A folder of 5001 characters still gets 1 back, though the earlier folder stays stored.
    EXPECT_EQ(m_setDirectory(tooLong.c_str()), 1);
    EXPECT_EQ(std::string(m_getDirectory()), "/srv/reports");
}

}  // namespace
