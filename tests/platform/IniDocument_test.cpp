/*
 * Tests IniDocument. Parse turns text into ordered sections of key/value entries. FindSection,
 * FindKey and FindValue look them up ignoring case. SetValue and AddSection edit the parsed
 * document, and Text() writes it back with comments and blank lines kept. The parsing rules are
 * checked through a table, and the editing through exact output text.
 */
#include "platform/IniDocument.h"

#include <gtest/gtest.h>

#include <string>

using platform::IniDocument;

namespace {

// One lookup: parse text, then look up section and key; value is the expected result.
struct LookupCase {
    const char* label;
    std::string text;
    const char* section;
    const char* key;
    const char* value;  // nullptr: not found
};

}  // namespace

TEST(IniDocument, ParsesWindowsProfileRules)
{
    // A comment is a line whose first non-blank is ';'; '#' is ordinary text. The first section or
    // key of a name wins. Lines before any section are dropped. A CR stays in the value unless it
    // ends a CRLF. A line without '=' becomes an entry with an empty key.
    const LookupCase cases[] = {
        {"Plain", "[UPDATES]\nnum=3\n", "UPDATES", "num", "3"},
        {"BlanksAroundEquals", "[s]\n  key  =  value with blanks  \n", "s", "key", "value with blanks"},
        {"TabsAroundEquals", "[s]\n\tkey\t=\tv\n", "s", "key", "v"},
        {"CrLfLineEnds", "[s]\r\na=1\r\nb=2\r\n", "s", "b", "2"},
        {"NoFinalLineEnd", "[s]\na=1", "s", "a", "1"},
        // Fault guarded: a CR that ended the text without an LF was dropped from the value.
        {"CrInsideValueKept", "[s]\na=x\ry\r\n", "s", "a", "x\ry"},
        {"CrBeforeCrLfKept", "[s]\na=x\r\r\n", "s", "a", "x\r"},
        {"CrAtEndWithoutLfKept", "[s]\na=x\r", "s", "a", "x\r"},
        {"SecondEqualsBelongsToValue", "[s]\na=b=c\n", "s", "a", "b=c"},
        {"EmptyValue", "[s]\na=\n", "s", "a", ""},
        {"CommentLineSkipped", "[s]\n;a=1\n  ; b=2\na=3\n", "s", "a", "3"},
        {"CommentNotAKey", "[s]\n;a=1\n", "s", ";a", nullptr},
        {"SemicolonInsideValueKept", "[s]\na=1 ; not a comment\n", "s", "a", "1 ; not a comment"},
        {"HashIsNoComment", "[s]\n#a=1\n", "s", "#a", "1"},
        {"KeyCaseIgnored", "[s]\nNum=4\n", "s", "NUM", "4"},
        {"SectionCaseIgnored", "[Updates]\nnum=4\n", "UPDATES", "num", "4"},
        {"SectionNameTrimmed", "[ s ] trailing\na=1\n", "s", "a", "1"},
        {"FirstSectionOfNameWins", "[s]\na=1\n[S]\na=2\n", "S", "a", "1"},
        {"FirstKeyOfNameWins", "[s]\na=1\nA=2\n", "s", "a", "1"},
        {"LinesBeforeFirstSectionIgnored", "a=1\n[s]\nb=2\n", "s", "a", nullptr},
        {"LineWithoutEqualsHasEmptyKey", "[s]\njust text\n", "s", "", "just text"},
        {"ByteOrderMarkSkipped", "\xEF\xBB\xBF[s]\na=1\n", "s", "a", "1"},
        {"MissingSection", "[s]\na=1\n", "t", "a", nullptr},
        {"MissingKey", "[s]\na=1\n", "s", "b", nullptr},
        {"EmptyText", "", "", "", nullptr},
        {"Utf8Value", "[s]\nname=Jörg Müller\n", "s", "name", "Jörg Müller"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case parses its own text, so cases cannot affect one another.
        const IniDocument document = IniDocument::Parse(c.text);
        const std::string* value = document.FindValue(c.section, c.key);
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr);
        } else {
            // ASSERT keeps the dereference below from running on a null pointer.
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, c.value);
        }
    }
}

// Lookups return indices in file order. "B" finds section 1 regardless of case, and an
// out-of-range section index makes FindKey return -1.
TEST(IniDocument, KeepsSectionsAndEntriesInFileOrder)
{
    const IniDocument document = IniDocument::Parse("[a]\nx=1\ny=2\n\n[b]\nz=3\n");
    ASSERT_EQ(document.Sections().size(), 2u);
    EXPECT_EQ(document.Sections()[0].name, "a");
    ASSERT_EQ(document.Sections()[0].entries.size(), 2u);
    EXPECT_EQ(document.Sections()[0].entries[1].key, "y");
    EXPECT_EQ(document.FindSection("B"), 1);
    EXPECT_EQ(document.FindKey(1, "z"), 0);
    EXPECT_EQ(document.FindKey(5, "z"), -1);
}

TEST(IniDocument, SetValueEditsInPlaceAndKeepsEverythingElse)
{
    // The CRLF after the leading comment comes back as LF in Text().
    IniDocument document = IniDocument::Parse("; kept comment\r\n[a]\nx=1\n; note\ny=2\n\n[b]\nz=3\n");

    document.SetValue("A", "y", "20");   // existing key: its line changes
    document.SetValue("a", "w", "new");  // new key: after the section's last entry
    document.SetValue("c", "k", "v");    // new section at the end

    // The new key "w" goes after the last entry "y", before the blank line. The new section is
    // appended after a blank line. Everything else is unchanged.
    EXPECT_EQ(document.Text(), "; kept comment\n[a]\nx=1\n; note\ny=20\nw=new\n\n[b]\nz=3\n\n[c]\nk=v\n");
    EXPECT_EQ(*document.FindValue("a", "w"), "new");
    EXPECT_EQ(*document.FindValue("c", "k"), "v");
}

// AddSection("A") does nothing because "a" exists under another case. Only "b" is appended,
// preceded by a blank line.
TEST(IniDocument, AddSectionOnlyWhenMissing)
{
    IniDocument document = IniDocument::Parse("[a]\n");
    document.AddSection("A");
    document.AddSection("b");
    EXPECT_EQ(document.Text(), "[a]\n\n[b]\n");
}
