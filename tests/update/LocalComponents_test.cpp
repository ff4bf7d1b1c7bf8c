// The program's own components: the files that exist, their MD5, and a list that is built
// afresh at every check instead of growing.
#include "update/LocalComponents.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/TempDir.h"

namespace {

using update::LocalComponents;

TEST(LocalComponents, ListsTheFilesThatExistWithTheirMd5)
{
    testsupport::TempDir program;
    std::ofstream(program.Path() / "sorvane10", std::ios::binary) << "abc";
    auto components = LocalComponents(program.Path(), "10.0.0.1100");
    ASSERT_EQ(components.size(), 1u) << "the missing crash reporter is left out";
    EXPECT_EQ(components[0].strFileName, "sorvane10");
    EXPECT_EQ(components[0].strMD5, "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(components[0].strVersion, "10.0.0.1100");

    std::ofstream(program.Path() / "libTelmoraErrorReporting.so", std::ios::binary) << "";
    components = LocalComponents(program.Path(), "10.0.0.1100");
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[1].strFileName, "libTelmoraErrorReporting.so");
    EXPECT_EQ(components[1].strMD5, "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(components[1].strVersion, "");
}

}  // namespace
