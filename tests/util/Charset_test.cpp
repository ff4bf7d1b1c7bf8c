#include "util/Charset.h"

#include <gtest/gtest.h>

namespace {

TEST(Charset, ValidUtf8IsRecognised)
{
    struct Case { const char* label; std::string bytes; bool valid; };
    const Case cases[] = {
        {"ascii", "plain", true},
        {"two-byte", "Gr\xC3\xBC\xC3\x9F" "e", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"latin-1 byte", "Gr\xFC" "e", false},
        {"cut sequence", "\xC3", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util::IsValidUtf8(c.bytes), c.valid) << c.label;
}

TEST(Charset, Windows1252BytesBecomeTheirCharacters)
{
    EXPECT_EQ(util::Windows1252ToUtf8("\x80 \xE9 \x9F"), "\xE2\x82\xAC \xC3\xA9 \xC5\xB8");
}

TEST(Charset, UndefinedWindows1252BytesAreKeptNotDropped)
{
    EXPECT_EQ(util::Windows1252ToUtf8("a\x81" "b\x9D"), "a\xC2\x81" "b\xC2\x9D");
}

TEST(Charset, BytesToTextKeepsUtf8AndReadsOtherBytesAsWindows1252)
{
    EXPECT_EQ(util::BytesToText("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(util::BytesToText("Gr\xFC\xDF" "e"), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(Charset, NamedCharsetsConvertToUtf8)
{
    struct Case { const char* charset; std::string bytes; std::string text; };
    const Case cases[] = {
        {"ISO-8859-1", "Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"iso-8859-15", "\xA4", "\xE2\x82\xAC"},
        {"windows-1252", "\x93x\x94", "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"iso-2022-jp", "\x1B$B$3$s\x1B(B", "\xE3\x81\x93\xE3\x82\x93"},
        {"UTF-8", "\xC3\xA9", "\xC3\xA9"},
        {"utf-8", "\xE9", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        const auto converted = util::ConvertToUtf8(c.bytes, c.charset);
        ASSERT_TRUE(converted.Ok()) << c.charset;
        EXPECT_EQ(converted.Value(), c.text) << c.charset;
    }
}

TEST(Charset, BytesACharsetDoesNotDefineBecomeReplacementCharacters)
{
    const auto converted = util::ConvertToUtf8("a\xFF" "b", "us-ascii");
    ASSERT_TRUE(converted.Ok());
    EXPECT_EQ(converted.Value(), "a\xEF\xBF\xBD" "b");
}

TEST(Charset, UnknownOrMalformedCharsetNamesFail)
{
    for (const char* name : {"x-no-such-charset", "", "utf-16//IGNORE", "../../x", "latin1 x"})
        EXPECT_FALSE(util::ConvertToUtf8("abc", name).Ok()) << name;
}

}  // namespace
