#include "util/Charset.h"

#include <gtest/gtest.h>

#include <iconv.h>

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

// Windows-1252 is read with our own table so it works without the system's charset modules;
// every defined byte must give what the system's converter gives.
TEST(Charset, Windows1252TableAgreesWithIconv)
{
    const iconv_t converter = iconv_open("UTF-8", "WINDOWS-1252");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int value = 1; value < 256; ++value) {
        if (value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D)
            continue;  // undefined in Windows-1252
        char in = static_cast<char>(value);
        char out[8];
        char* inPointer = &in;
        char* outPointer = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<size_t>(-1)) << value;
        EXPECT_EQ(util::Windows1252ToUtf8(std::string(1, in)), std::string(out, outPointer)) << value;
    }
    iconv_close(converter);
}

// Fault guarded: one stray byte made the whole text be read as Windows-1252, so every correct
// UTF-8 character elsewhere changed on load (and again after the save).
TEST(Charset, RepairUtf8KeepsValidSequencesWhateverElseTheTextHolds)
{
    struct Case { const char* label; std::string bytes; std::string text; };
    const Case cases[] = {
        {"valid", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"stray byte beside UTF-8", "\xC3\xBC \xFC", "\xC3\xBC \xC3\xBC"},
        {"cut sequence", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},
        {"undefined byte", "\x81", "\xC2\x81"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = util::RepairUtf8(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(util::IsValidUtf8(text));
        EXPECT_EQ(util::RepairUtf8(text), text);  // what is written back reads back the same
    }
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
    // A charset iconv cannot open is a failure with a text that names it, never an abort.
    const auto unknown = util::ConvertToUtf8("abc", "x-no-such-charset");
    ASSERT_FALSE(unknown.Ok());
    EXPECT_NE(unknown.Error().text.find("charset 'x-no-such-charset' cannot be converted"), std::string::npos);
}

}  // namespace
