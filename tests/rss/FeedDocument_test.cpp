// Feed documents without a network: the walk of RSS 2.0 and RDF documents into the channel
// fields and the items, with what names an item (its guid, its rdf:about); which documents are
// RSS and which elements are RSS fields; the HTML entities of RSS 0.91.
#include "rss/FeedDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "XmlAllocationFault.h"
#include "rss/ItemKey.h"
#include "testsupport/ParamLabel.h"

namespace {

using namespace kvRSSFramework;

// Wraps item markup in a minimal RSS 2.0 channel titled "Channel", so a test only has to write its
// items.
std::string Rss(const std::string& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel</title>"
           "<link>https://news.example/</link><description>d</description>" +
           items + "</channel></rss>";
}

// Parses a document and returns only the main reading of each item. A failed parse is recorded as
// a test failure and gives an empty vector, so a later size check fails instead of reading past
// the end.
std::vector<CFeedItem> Parse(const std::string& document, CFeedSource& channel)
{
    auto read = ParseFeedDocument(document, channel);
    // EXPECT_TRUE and not ASSERT_TRUE: gtest's ASSERT macros return from the function, which a
    // function that returns a value cannot use.
    EXPECT_TRUE(read.Ok()) << read.Error().text;
    std::vector<CFeedItem> items;
    // The guard keeps Value() from being called on a failed result.
    if (read.Ok())
        for (const DocumentItem& item : read.Value())
            items.push_back(item.item);
    return items;
}

// Item titles in document order, so a whole list of items can be compared in one EXPECT_EQ.
std::vector<std::string> Titles(const std::vector<CFeedItem>& items)
{
    std::vector<std::string> titles;
    for (const CFeedItem& item : items)
        titles.push_back(item.title);
    return titles;
}

TEST(ParseFeedDocument, ChannelImageAndItemFieldsOfRss2)
{
    // The first item fills every item field and pads its guid with blanks. The second writes
    // author after dc:creator, so that whichever author element comes last wins. The channel's ttl
    // of 60 is later overwritten by the first item's ttl of 5.
    const std::string document =
        "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
        "<title>Channel title</title><copyright>(c) Maker</copyright><language>de</language>"
        "<webMaster>web@example.test</webMaster><lastBuildDate>Mon, 02 Mar 2026</lastBuildDate>"
        "<ttl>60</ttl><generator>gen 1</generator>"
        "<image><title>Logo</title><url>https://img.example/l.png</url><link>https://img.example/</link>"
        "<width>88</width><height>31</height><description>the logo</description></image>"
        "<item><title>Item title</title><author>first@example.test</author><dc:creator>Creator</dc:creator>"
        "<category>c1</category><description>text &amp; more</description><subject>subj</subject>"
        "<link>https://a.example/1</link><pubDate>Mon, 02 Mar 2026 10:00:00 GMT</pubDate><ttl>5</ttl>"
        "<guid isPermaLink=\"false\"> tag:a.example,2026:1 </guid></item>"
        "<item><dc:creator>Creator</dc:creator><author>later@example.test</author><title>t2</title></item>"
        "</channel></rss>";
    CFeedSource channel;
    const std::vector<CFeedItem> items = Parse(document, channel);

    EXPECT_EQ(channel.title, "Channel title");  // an item's title never replaces it
    EXPECT_EQ(channel.copyright, "(c) Maker");
    EXPECT_EQ(channel.feedlanguage, "de");
    EXPECT_EQ(channel.webmaster, "web@example.test");
    EXPECT_EQ(channel.lastbuilddate, "Mon, 02 Mar 2026");
    EXPECT_EQ(channel.ttl, "5");  // a ttl inside an item replaces the channel's
    EXPECT_EQ(channel.generator, "gen 1");
    EXPECT_EQ(channel.imagetitle, "Logo");
    EXPECT_EQ(channel.imageurl, "https://img.example/l.png");
    EXPECT_EQ(channel.imagelink, "https://img.example/");
    EXPECT_EQ(channel.imagewidth, "88");
    EXPECT_EQ(channel.imageheight, "31");
    EXPECT_EQ(channel.imagedescription, "the logo");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Item title");
    EXPECT_EQ(items[0].author, "Creator");  // dc:creator after author wins
    EXPECT_EQ(items[1].author, "later@example.test");
    EXPECT_EQ(items[0].category, "c1");
    EXPECT_EQ(items[0].description, "text & more");
    EXPECT_EQ(items[0].subject, "subj");
    EXPECT_EQ(items[0].link, "https://a.example/1");
    EXPECT_EQ(items[0].pubdate, "Mon, 02 Mar 2026 10:00:00 GMT");
    // The guid keeps its surrounding blanks. The parser trims nothing here, so any trimming is
    // left to the code that keys items.
    EXPECT_EQ(items[0].guid, " tag:a.example,2026:1 ");
    // An item with no guid gets an empty string, and an RSS 2.0 item has no rdf:about to fill
    // about.
    EXPECT_EQ(items[1].guid, "");
    EXPECT_EQ(items[0].about, "");
}

TEST(ParseFeedDocument, RdfItemsBesideTheChannelAreRead)
{
    // In RDF the items are siblings of channel, not its children. Each item's rdf:about attribute
    // fills the item's about field.
    const std::string document =
        "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<channel rdf:about=\"https://r.example/\"><title>RDF channel</title><link>https://r.example/</link></channel>"
        "<item rdf:about=\"https://r.example/1\"><title>first</title><link>https://r.example/1</link>"
        "<dc:creator>Ann</dc:creator><dc:date>2026-03-02</dc:date></item>"
        "<item rdf:about=\"https://r.example/2\"><title>second</title><link>https://r.example/2</link></item>"
        "</rdf:RDF>";
    CFeedSource channel;
    const std::vector<CFeedItem> items = Parse(document, channel);
    EXPECT_EQ(channel.title, "RDF channel");
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(items[0].author, "Ann");
    EXPECT_EQ(items[0].about, "https://r.example/1");
    EXPECT_EQ(items[1].about, "https://r.example/2");
}

TEST(ParseFeedDocument, CdataAndMarkupInsideTextAreKeptAsText)
{
    CFeedSource channel;
    // CDATA content is taken word for word, markup and ampersand included. A child element inside
    // description adds only its text, so "a", "b" and "c" join into "abc".
    const std::vector<CFeedItem> items =
        Parse(Rss("<item><title><![CDATA[<b>bold</b> & co]]></title><description>a<x>b</x>c</description></item>"),
              channel);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "<b>bold</b> & co");
    EXPECT_EQ(items[0].description, "abc");
}

// A document that must be refused, with the start of the error text it must produce. The label
// names the generated test.
struct RefusedCase {
    const char* label;
    std::string document;
    std::string error;  // the start of the failure's text
};

class NotAFeed : public ::testing::TestWithParam<RefusedCase> {};

// Fault guarded: a well-formed answer that is no RSS document (an Atom feed, an XHTML page) was
// read as a feed without items.
TEST_P(NotAFeed, IsAFailureThatLeavesTheChannelAlone)
{
    // The title is set to "kept" first. It must survive, which shows that a refused document
    // writes nothing into the channel, not even fields read before the refusal.
    CFeedSource channel;
    channel.title = "kept";
    const auto items = ParseFeedDocument(GetParam().document, channel);
    ASSERT_FALSE(items.Ok());
    // rfind(prefix, 0) returns 0 only when the error text begins with the prefix, so the parser's
    // detail after it may vary.
    EXPECT_EQ(items.Error().text.rfind(GetParam().error, 0), 0u) << items.Error().text;
    EXPECT_EQ(channel.title, "kept");
}

// Three groups of cases. The first is text that is not XML: empty, blank, cut off, or with text
// before the declaration. The second is a well-formed root that is not RSS; "notrss" shows the
// root name must match whole, not by its ending. The third is items only in a foreign or
// undeclared namespace. Here the message counts elements per written name and namespace, so
// "x:item" (2) and "x:Item" (1) are counted apart.
INSTANTIATE_TEST_SUITE_P(
    Documents, NotAFeed,
    ::testing::Values(
        RefusedCase{"Html", "<html><body><p>moved<br></body></html>", "not an XML document: "},
        RefusedCase{"Empty", "", "not an XML document: the answer is empty"},
        RefusedCase{"OnlyBlanks", "\n \n", "not an XML document: "},
        RefusedCase{"CutOff", "<rss><channel><item><title>x</ti", "not an XML document: "},
        RefusedCase{"TextBeforeTheDeclaration", "moved\n<?xml version=\"1.0\"?><rss/>", "not an XML document: "},
        RefusedCase{"Atom",
                    "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>A</title>"
                    "<entry><title>e</title><id>urn:e</id></entry></feed>",
                    "root element 'feed', not an RSS document"},
        RefusedCase{"AtomWithPrefix", "<a:feed xmlns:a=\"http://www.w3.org/2005/Atom\"><a:entry/></a:feed>",
                    "root element 'a:feed', not an RSS document"},
        RefusedCase{"Xhtml",
                    "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
                    "</head><body><div class=\"item\"><title>x</title></div></body></html>",
                    "root element 'html', not an RSS document"},
        RefusedCase{"RootThatOnlyEndsInRss", "<notrss><channel><item><title>x</title></item></channel></notrss>",
                    "root element 'notrss', not an RSS document"},
        // Items that are none: a reading that found no item where the document has them fails.
        RefusedCase{"ItemsOfAnotherNamespace",
                    "<rss xmlns:x=\"http://x.example/ns\"><channel><x:item><title>a</title></x:item>"
                    "<x:item><title>b</title></x:item><x:Item/></channel></rss>",
                    "2 elements 'x:item' in namespace http://x.example/ns and 1 element 'x:Item' in namespace "
                    "http://x.example/ns, none read as an RSS item"},
        RefusedCase{"ItemsOfAnUndeclaredPrefix",
                    "<rss><channel><x:item><title>a</title></x:item><x:item/><x:item/></channel></rss>",
                    "3 elements 'x:item' in no namespace (its prefix is not declared), none read as an RSS item"}),
    testsupport::ByLabel());

// Holds the expected channel title, the item titles in order, and the first item's author.
struct RssCase {
    const char* label;
    std::string document;
    std::string channelTitle;
    std::vector<std::string> titles;
    std::string firstAuthor;
};

class RssDocument : public ::testing::TestWithParam<RssCase> {};

// Fault guarded: an RSS 1.0 feed writing its elements with a prefix (rss:channel, rss:item) and
// one with blank lines before its declaration mailed nothing; an element of another namespace
// with a prefix (itunes:title, media:title) was taken for the item's field. One written without
// a prefix fills a field that no RSS element fills.
TEST_P(RssDocument, IsReadByItsRssElementsWhateverTheirPrefix)
{
    const RssCase& c = GetParam();
    CFeedSource channel;
    const std::vector<CFeedItem> items = Parse(c.document, channel);
    EXPECT_EQ(channel.title, c.channelTitle);
    EXPECT_EQ(Titles(items), c.titles);
    // The author check is skipped when nothing was read, as in ChannelWithoutItems, where items[0]
    // would be out of range.
    if (!items.empty()) {
        EXPECT_EQ(items[0].author, c.firstAuthor);
    }
}

constexpr const char* kRdfNamespaceUri = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// Opens an rdf:RDF root that declares the rdf prefix. It is left unclosed so each case appends its
// own namespace declarations and the closing '>'.
const std::string kRdfOpen = "<rdf:RDF xmlns:rdf=\"" + std::string(kRdfNamespaceUri) + "\" ";

// The namespaces read as RSS are none, the userland RSS 2.0 URI, RSS 1.0 and 0.9, each with or
// without a prefix. Upper-case element names are also accepted, as are blank lines and a byte
// order mark before the declaration. itunes: and m: elements are skipped. "alone" shows that a
// title with its own foreign default namespace still fills an item whose title is otherwise empty.
INSTANTIATE_TEST_SUITE_P(
    Documents, RssDocument,
    ::testing::Values(
        RssCase{"Rss2DefaultNamespace",
                "<rss xmlns=\"http://backend.userland.com/rss2\" version=\"2.0\"><channel><title>C</title>"
                "<item><title>one</title><author>a@b</author></item></channel></rss>",
                "C", {"one"}, "a@b"},
        RssCase{"Rss10WithoutPrefix",
                kRdfOpen + "xmlns=\"http://purl.org/rss/1.0/\"><channel><title>C</title></channel>"
                           "<item><title>one</title></item><item><title>two</title></item></rdf:RDF>",
                "C", {"one", "two"}, ""},
        RssCase{"Rss10WithRssPrefix",
                kRdfOpen + "xmlns:rss=\"http://purl.org/rss/1.0/\" xmlns:d=\"http://purl.org/dc/elements/1.1/\">"
                           "<rss:channel><rss:title>C</rss:title></rss:channel><rss:item><rss:title>one</rss:title>"
                           "<d:creator>Ann</d:creator></rss:item><rss:item><rss:title>two</rss:title></rss:item></rdf:RDF>",
                "C", {"one", "two"}, "Ann"},
        RssCase{"Rss090",
                kRdfOpen + "xmlns=\"http://my.netscape.com/rdf/simple/0.9/\"><channel><title>C</title></channel>"
                           "<item><title>one</title></item></rdf:RDF>",
                "C", {"one"}, ""},
        RssCase{"RootInUpperCase", "<RSS><CHANNEL><TITLE>C</TITLE><ITEM><TITLE>one</TITLE></ITEM></CHANNEL></RSS>", "C",
                {"one"}, ""},
        RssCase{"BlankLinesBeforeTheDeclaration",
                "\r\n\n  \t\n<?xml version=\"1.0\"?><rss><channel><title>C</title><item><title>one</title></item>"
                "</channel></rss>",
                "C", {"one"}, ""},
        RssCase{"ByteOrderMarkThenBlankLines",
                "\xEF\xBB\xBF\n\n<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>C\xC3\xA9</title>"
                "<item><title>one</title></item></channel></rss>",
                "C\xC3\xA9", {"one"}, ""},
        RssCase{"OtherNamespacesAreNoFields",
                "<rss xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" xmlns:m=\"http://search.yahoo.com/mrss/\">"
                "<channel><title>C</title><itunes:title>not the channel</itunes:title>"
                "<item><itunes:title>no</itunes:title><title>one</title><m:title>no</m:title>"
                "<itunes:author>no</itunes:author></item>"
                "<item><title xmlns=\"http://other.example/\">alone</title></item></channel></rss>",
                "C", {"one", "alone"}, ""},
        // A prefix the document never declares stays part of the name: dc:creator is still read.
        RssCase{"UndeclaredDublinCorePrefix",
                "<rss><channel><title>C</title><item><title>one</title><dc:creator>Bo</dc:creator></item></channel></rss>",
                "C", {"one"}, "Bo"},
        RssCase{"ChannelWithoutItems", "<rss version=\"2.0\"><channel><title>C</title></channel></rss>", "C", {}, ""},
        RssCase{"AnItemBesideItemsOfAnotherNamespace",
                "<rss xmlns:x=\"http://x.example/ns\"><channel><title>C</title><x:item><title>no</title></x:item>"
                "<item><title>one</title></item></channel></rss>",
                "C", {"one"}, ""}),
    testsupport::ByLabel());

// Fault guarded: the HTML entities of an RSS 0.91 document (declared by its DTD, which is never
// loaded) vanished from the texts. Each item also comes as the release before the table read
// it, entity references left out.
TEST(ParseFeedDocument, HtmlEntitiesOfRss091BecomeTheirCharacters)
{
    // The DOCTYPE names the RSS 0.91 DTD, and that is what brings in the HTML entity table. &amp;
    // is plain XML, and &unknown; is in no table.
    const std::string document =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\"\n"
        " \"http://my.netscape.com/publish/formats/rss-0.91.dtd\">\n<rss version=\"0.91\"><channel>"
        "<title>Caf&eacute; news</title>"
        "<item><title>Cr&egrave;me&nbsp;br&ucirc;l&eacute;e &amp; &euro;</title><link>https://n.example/1</link>"
        "<description>a&unknown;b</description></item>"
        "<item><title>plain</title><link>https://n.example/2</link></item></channel></rss>";
    CFeedSource channel;
    const auto read = ParseFeedDocument(document, channel);
    ASSERT_TRUE(read.Ok()) << read.Error().text;
    ASSERT_EQ(read.Value().size(), 2u);
    EXPECT_EQ(channel.title, "Caf\xC3\xA9 news");
    const DocumentItem& first = read.Value()[0];
    // The expected texts are written as UTF-8 byte escapes, one per replaced entity. &amp; stays
    // an ordinary ampersand.
    EXPECT_EQ(first.item.title, "Cr\xC3\xA8me\xC2\xA0" "br\xC3\xBBl\xC3\xA9" "e & \xE2\x82\xAC");
    EXPECT_EQ(first.item.description, "ab");  // an entity no table knows is left out
    // The first item carries byWrittenNames because that reading, without the entity table, lost
    // characters and so differs. The second item has no entity, reads the same both ways, and
    // carries none.
    ASSERT_TRUE(first.byWrittenNames.has_value());
    EXPECT_EQ(first.byWrittenNames->title, "Crmebrle & ");
    EXPECT_EQ(first.byWrittenNames->link, "https://n.example/1");
    EXPECT_FALSE(first.byRootNamespaces.has_value()) << "read alike: not kept";
    EXPECT_FALSE(read.Value()[1].byWrittenNames.has_value());

    // An entity the document declares itself stays left out, whatever its name.
    const auto declared = ParseFeedDocument("<!DOCTYPE rss [<!ENTITY eacute \"x\">]><rss><channel><item><title>"
                                            "caf&eacute;</title></item></channel></rss>",
                                            channel);
    // The document's own declaration gives eacute the value "x", yet the title reads "caf":
    // neither that value nor any table's character is put in for the reference.
    ASSERT_TRUE(declared.Ok()) << declared.Error().text;
    EXPECT_EQ(declared.Value().at(0).item.title, "caf");
}

// The parser reads nothing from outside: an external entity naming a local file stays
// unread, and a document's own entities do not grow the texts.
TEST(ParseFeedDocument, EntitiesAreNeverExpandedFromOutsideOrExponentially)
{
    // An external entity naming a local file. Either a refusal or a reading passes; a reading must
    // hold nothing from the file.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
        "<rss><channel><item><title>x&secret;y</title></item></channel></rss>";
    CFeedSource channel;
    auto items = ParseFeedDocument(external, channel);
    if (items.Ok()) {
        ASSERT_EQ(items.Value().size(), 1u);
        EXPECT_EQ(items.Value()[0].item.title.find("root:"), std::string::npos);
    }

    // l0 is "lol", and each of l1 to l9 holds ten references to the one before. Fully expanded, l9
    // would be 10^9 copies of "lol", 3,000,000,000 characters. A reading must keep the title under
    // 1000 characters; a refusal also passes.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        std::string refs;
        for (int j = 0; j < 10; ++j)
            refs += "&l" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + refs + "\">";
    }
    laughs += "]><rss><channel><item><title>&l9;</title></item></channel></rss>";
    auto bomb = ParseFeedDocument(laughs, channel);
    if (bomb.Ok()) {
        ASSERT_EQ(bomb.Value().size(), 1u);
        EXPECT_LT(bomb.Value()[0].item.title.size(), 1000u);
    }
}

// What a reading took for an item's fields.
struct Fields {
    // The five item fields the shape tests compare. author and about default to empty, so most
    // cases list only link, title and description in brace order.
    std::string link;
    std::string title;
    std::string description;
    std::string author = "";
    std::string about = "";
};

// Copies those five fields out of a parsed item.
Fields FieldsOf(const CFeedItem& item) { return {item.link, item.title, item.description, item.author, item.about}; }

// Builds an item holding only these fields, so ItemKey can be computed for an expected reading the
// same way as for a parsed one.
CFeedItem ItemOf(const Fields& fields)
{
    CFeedItem item;
    item.link = fields.link;
    item.title = fields.title;
    item.description = fields.description;
    item.author = fields.author;
    item.about = fields.about;
    return item;
}

// Renders a reading as one line, so a mismatch prints every field of both sides. "(no item)"
// stands for an absent reading.
std::string Shown(const std::optional<Fields>& fields)
{
    if (!fields)
        return "(no item)";
    return "link '" + fields->link + "', title '" + fields->title + "', description '" + fields->description +
           "', author '" + fields->author + "', about '" + fields->about + "'";
}

// The same copy for a reading that may be absent, keeping the absence.
std::optional<Fields> FieldsOf(const std::optional<CFeedItem>& item)
{
    return item ? std::optional<Fields>(FieldsOf(*item)) : std::nullopt;
}

// A former reading comes only where it differs from this version's.
std::optional<Fields> Kept(const std::optional<Fields>& former, const Fields& read)
{
    // The comparison goes through Shown because Fields has no operator==. For example, Rss2Plain
    // lists kPlain for all three readings, and both extra ones collapse to nullopt here because
    // they equal read.
    return former && Shown(former) != Shown(read) ? former : std::nullopt;
}

// The extra readings are listed whole even where they match read. Kept then reduces them to what
// the parser must actually attach.
struct ShapeCase {
    const char* label;
    std::string document;        // its first item is looked at
    Fields read;                 // as this version reads it
    std::optional<Fields> byWrittenNames;    // as release 6130524 read it; none: not as an item
    std::optional<Fields> byRootNamespaces;  // as release 8f54e3c read it; none: not as an item
};

class DocumentShape : public ::testing::TestWithParam<ShapeCase> {};

// Fault guarded: elements written without a prefix in a namespace of their own (a channel in
// the userland RSS 2.0 namespace, RSS 1.0 without its final '/', an XHTML description) were no
// fields, so a feed mailed nothing or its items went again under a new key. Each item's key by
// the earlier releases' readings comes too, for the lists they wrote.
TEST_P(DocumentShape, GivesTheFieldsAndTheThreeKeys)
{
    // The test has two halves. The first checks the first item's three readings against the table.
    // The second checks the keys KeyItems derives from them.
    const ShapeCase& c = GetParam();
    CFeedSource channel;
    const auto read = ParseFeedDocument(c.document, channel);
    ASSERT_TRUE(read.Ok()) << read.Error().text;
    ASSERT_FALSE(read.Value().empty());
    const DocumentItem& first = read.Value()[0];
    EXPECT_EQ(Shown(FieldsOf(first.item)), Shown(c.read));
    EXPECT_EQ(Shown(FieldsOf(first.byWrittenNames)), Shown(Kept(c.byWrittenNames, c.read))) << "by written names";
    EXPECT_EQ(Shown(FieldsOf(first.byRootNamespaces)), Shown(Kept(c.byRootNamespaces, c.read)))
        << "by root namespaces";

    // The first item's key must equal ItemKey of the expected main reading.
    const KeyedItem keyed = KeyItems(read.Value()).at(0);
    const std::string key = ItemKey(ItemOf(c.read));
    EXPECT_EQ(keyed.key, key);
    // formerKeys must list the other two readings' keys in order, byWrittenNames then
    // byRootNamespaces. Absent readings are left out, and so is a key equal to the main key or
    // already listed.
    std::vector<std::string> formerKeys;
    // Candidates come from the full expected readings, not from Kept. A reading the parser does
    // not attach, because it equals the main one, gives the main key and is skipped anyway.
    for (const std::optional<Fields>& former : {c.byWrittenNames, c.byRootNamespaces})
        if (former && ItemKey(ItemOf(*former)) != key &&
            std::find(formerKeys.begin(), formerKeys.end(), ItemKey(ItemOf(*former))) == formerKeys.end())
            formerKeys.push_back(ItemKey(ItemOf(*former)));
    EXPECT_EQ(keyed.formerKeys, formerKeys);
}

// An RSS 2.0 document whose channel element carries `channelAttributes`, with one item.
std::string Rss2Item(const std::string& itemBody, const std::string& channelAttributes = "",
                     const std::string& rootAttributes = "")
{
    // rootAttributes goes inside the rss tag the same way channelAttributes goes inside channel.
    // Each must begin with its own blank.
    return "<rss version=\"2.0\"" + rootAttributes + "><channel" + channelAttributes + "><title>C</title><item>" +
           itemBody + "</item></channel></rss>";
}

// kAtomLink and kAtomAuthor are unprefixed elements named link and author, like RSS fields, but
// put in the Atom namespace by their own xmlns. kDcCreator declares its dc prefix on the element
// itself.
const std::string kLinkTitle = "<title>T</title><link>https://n.example/1</link>";
const std::string kAtom = " xmlns=\"http://www.w3.org/2005/Atom\"";
const std::string kAtomLink = "<link" + kAtom + " rel=\"related\" href=\"https://other.example/\"/>";
const std::string kAtomAuthor = "<author" + kAtom + "><name>Atom</name></author>";
const std::string kDcCreator = "<dc:creator xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Dc</dc:creator>";
// kPlain is what kLinkTitle plus a description "D" reads as, with author and about empty.
const Fields kPlain{"https://n.example/1", "T", "D"};

// Returns a copy of fields with one member replaced through a pointer to member, e.g. With(kPlain,
// &Fields::author, "Dc").
Fields With(Fields fields, std::string Fields::*field, std::string value)
{
    fields.*field = std::move(value);
    return fields;
}

// In AtomLinkAfterLink the main reading keeps the RSS link, because an unprefixed foreign element
// fills only a field RSS leaves empty. By written names, the later Atom link, which has no text,
// empties it. In DublinCoreCreatorBeforeAtomAuthor the last element written as author gives "Atom"
// by written names. In DublinCoreByItsPrefix a dc prefix bound to another URI still counts in the
// main reading, but not by root namespaces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DocumentShape,
    ::testing::Values(
        ShapeCase{"UserlandNamespaceOnTheChannel",
                  Rss2Item(kLinkTitle + "<description>D</description>",
                           " xmlns=\"http://backend.userland.com/rss2\""),
                  kPlain, kPlain, std::nullopt},
        ShapeCase{"Rss10WithoutItsFinalSlash",
                  kRdfOpen + "xmlns=\"http://purl.org/rss/1.0\"><channel><title>C</title></channel>"
                             "<item rdf:about=\"https://n.example/a\">" + kLinkTitle + "</item></rdf:RDF>",
                  Fields{"https://n.example/1", "T", "", "", "https://n.example/a"},
                  Fields{"https://n.example/1", "T", "", "", "https://n.example/a"}, std::nullopt},
        ShapeCase{"XhtmlDescriptionWithoutGuid",
                  Rss2Item(kLinkTitle + "<description xmlns=\"http://www.w3.org/1999/xhtml\"><p>Text &amp; "
                                        "<b>more</b></p></description>"),
                  With(kPlain, &Fields::description, "Text & more"),
                  With(kPlain, &Fields::description, "Text & more"), With(kPlain, &Fields::description, "")},
        ShapeCase{"Rss2Plain", Rss2Item(kLinkTitle + "<description>D</description>"), kPlain, kPlain, kPlain},
        ShapeCase{"UserlandNamespaceOnTheRoot",
                  Rss2Item(kLinkTitle + "<description>D</description>", "",
                           " xmlns=\"http://backend.userland.com/rss2\""),
                  kPlain, kPlain, kPlain},
        ShapeCase{"Rss10WithRdfAndRssPrefixes",
                  kRdfOpen + "xmlns:rss=\"http://purl.org/rss/1.0/\"><rss:channel><rss:title>C</rss:title>"
                             "</rss:channel><rss:item rdf:about=\"https://n.example/a\"><rss:title>T</rss:title>"
                             "<rss:link>https://n.example/1</rss:link></rss:item></rdf:RDF>",
                  Fields{"https://n.example/1", "T", "", "", "https://n.example/a"}, std::nullopt,
                  Fields{"https://n.example/1", "T", "", "", "https://n.example/a"}},
        ShapeCase{"Rss091WithEntities",
                  "<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" "
                  "\"http://my.netscape.com/publish/formats/rss-0.91.dtd\">" +
                      Rss2Item("<title>Caf&eacute;</title><link>https://n.example/1</link>"
                               "<description>D&nbsp;</description>"),
                  Fields{"https://n.example/1", "Caf\xC3\xA9", "D\xC2\xA0"}, Fields{"https://n.example/1", "Caf", "D"},
                  Fields{"https://n.example/1", "Caf\xC3\xA9", "D\xC2\xA0"}},
        ShapeCase{"ItunesTitleBeforeAndAfterTitle",
                  Rss2Item("<itunes:title>I1</itunes:title>" + kLinkTitle +
                               "<itunes:title>I2</itunes:title><description>D</description>",
                           "", " xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\""),
                  kPlain, kPlain, kPlain},
        ShapeCase{"AtomLinkBeforeLink", Rss2Item(kAtomLink + kLinkTitle + "<description>D</description>"), kPlain,
                  kPlain, kPlain},
        ShapeCase{"AtomLinkAfterLink", Rss2Item(kLinkTitle + kAtomLink + "<description>D</description>"), kPlain,
                  With(kPlain, &Fields::link, ""), kPlain},
        ShapeCase{"DublinCoreCreatorAfterAtomAuthor",
                  Rss2Item(kLinkTitle + "<description>D</description>" + kAtomAuthor + kDcCreator),
                  With(kPlain, &Fields::author, "Dc"), With(kPlain, &Fields::author, "Dc"),
                  With(kPlain, &Fields::author, "Dc")},
        ShapeCase{"DublinCoreCreatorBeforeAtomAuthor",
                  Rss2Item(kLinkTitle + "<description>D</description>" + kDcCreator + kAtomAuthor),
                  With(kPlain, &Fields::author, "Dc"), With(kPlain, &Fields::author, "Atom"),
                  With(kPlain, &Fields::author, "Dc")},
        ShapeCase{"ItemInADefaultNamespaceOfItsOwn",
                  "<rss><channel><title>C</title><item xmlns=\"http://x.example/ns\">" + kLinkTitle +
                      "<description>D</description></item></channel></rss>",
                  kPlain, kPlain, std::nullopt},
        ShapeCase{"DublinCoreByItsPrefix",
                  Rss2Item(kLinkTitle + "<description>D</description><dc:creator>Dc</dc:creator>", "",
                           " xmlns:dc=\"http://x.example/not-dc\""),
                  With(kPlain, &Fields::author, "Dc"), With(kPlain, &Fields::author, "Dc"), kPlain},
        ShapeCase{"DublinCore10ByItsNamespace",
                  Rss2Item(kLinkTitle + "<description>D</description><d:creator>Dc</d:creator>", "",
                           " xmlns:d=\"http://purl.org/dc/elements/1.0/\""),
                  With(kPlain, &Fields::author, "Dc"), kPlain, kPlain},
        ShapeCase{"Rss090ChannelNamespace",
                  kRdfOpen + "xmlns=\"http://channel.netscape.com/rdf/simple/0.9/\"><channel><title>C</title>"
                             "</channel><item>" + kLinkTitle + "<description>D</description></item></rdf:RDF>",
                  kPlain, kPlain, std::nullopt},
        ShapeCase{"PrefixedForeignElementsAreNoFields",
                  Rss2Item(kLinkTitle + "<content:encoded>E</content:encoded><atom:link href=\"x\">A</atom:link>",
                           "", " xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
                               "xmlns:atom=\"http://www.w3.org/2005/Atom\""),
                  With(kPlain, &Fields::description, ""), With(kPlain, &Fields::description, ""),
                  With(kPlain, &Fields::description, "")}),
    testsupport::ByLabel());

// The channel's fields follow the rule over the whole channel, whatever the order and depth:
// an element of another namespace without a prefix fills only a field no RSS element fills.
TEST(ParseFeedDocument, ChannelFieldsOfAnotherNamespaceFillOnlyWhatRssLeaves)
{
    // Each foreign element declares its own default namespace, so its name is unprefixed but it is
    // not RSS.
    const std::string other = " xmlns=\"http://other.example/\"";
    CFeedSource channel;
    const std::vector<CFeedItem> items =
        Parse("<rss><channel><title" + other + ">fallback</title><title>C</title><language" + other +
                  ">fr</language><copyright" + other + ">(c) fallback</copyright>"
                  "<image><url>https://i.example/u</url><url" + other + ">https://i.example/v</url></image>"
                  "<item><title>T</title><language>de</language><ttl" + other + ">9</ttl></item>"
                  "<ttl>5</ttl></channel></rss>",
              channel);
    EXPECT_EQ(Titles(items), std::vector<std::string>{"T"});
    // The RSS title "C" wins although the foreign title comes first in the channel.
    EXPECT_EQ(channel.title, "C");
    // The foreign "fr" loses to the RSS language "de", even though that one sits inside the item.
    EXPECT_EQ(channel.feedlanguage, "de");
    EXPECT_EQ(channel.copyright, "(c) fallback");
    // The channel's RSS ttl of 5 comes after the item and still wins over the item's foreign ttl
    // of 9.
    EXPECT_EQ(channel.ttl, "5");
    EXPECT_EQ(channel.imageurl, "https://i.example/u");
}

// One text holding the channel's title and language and all three readings of every item, so a
// single comparison covers the whole result.
std::string Summary(const std::vector<DocumentItem>& items, const CFeedSource& channel)
{
    std::string text = "channel '" + channel.title + "' '" + channel.feedlanguage + "'";
    for (const DocumentItem& item : items)
        text += "\n" + Shown(FieldsOf(item.item)) + " / " + Shown(FieldsOf(item.byWrittenNames)) + " / " +
                Shown(FieldsOf(item.byRootNamespaces));
    return text;
}

// Fault guarded: where memory ran out inside an item, the parser gave back a document cut short
// (an item without its text, the later items missing) as if read, and wrote "Memory allocation
// failed" to standard error. Whichever of libxml2's allocations fails, the reading is whole or
// none (std::bad_alloc, the channel untouched), and the parser writes nothing.
TEST(ParseFeedDocument, MemoryRunningOutAnywhereGivesAWholeReadingOrNone)
{
    // The document passes through many parser paths: the RSS 0.91 entity table, namespaces
    // declared on the root, an XHTML description of over 2000 characters, an rdf:about under
    // another prefix, an undeclared prefix, and CDATA.
    const std::string document =
        "<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" \"rss-0.91.dtd\">"
        "<rss version=\"0.91\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:r=\"" + std::string(kRdfNamespaceUri) +
        "\"><channel><title>C&eacute;</title><language>de</language><item r:about=\"https://n.example/a\">" +
        kLinkTitle + "<description xmlns=\"http://www.w3.org/1999/xhtml\"><p>Text &amp; " + std::string(2000, 'x') +
        "</p></description><dc:creator>Ann</dc:creator><x:undeclared/></item><item><title>Two&nbsp;</title>"
        "<description><![CDATA[<b>2</b>]]></description></item></channel></rss>";
    CFeedSource whole;
    // A parse with no forced allocation failure gives the reference every pass must match.
    const auto reference = ParseFeedDocument(document, whole);
    ASSERT_TRUE(reference.Ok()) << reference.Error().text;
    const std::string expected = Summary(reference.Value(), whole);

    rsstest::XmlAllocationFault fault;
    int failedReadings = 0;
    // Each pass arms the allocation failure with FailAt for the next count and parses from
    // scratch. The loop ends on the first pass after which Failed() is false.
    for (long nth = 1;; ++nth) {
        fault.FailAt(nth);
        CFeedSource channel;
        // A fresh channel each pass, preset to "kept", so a pass that throws can show no field was
        // written.
        channel.title = "kept";
        ::testing::internal::CaptureStderr();
        try {
            const auto read = ParseFeedDocument(document, channel);
            // A pass that returns must succeed and match the reference exactly. A failed
            // allocation may surface only as std::bad_alloc, never as an error result or a shorter
            // reading.
            ASSERT_TRUE(read.Ok()) << nth << ": " << read.Error().text;
            EXPECT_EQ(Summary(read.Value(), channel), expected) << "allocation " << nth;
        } catch (const std::bad_alloc&) {
            ++failedReadings;
            EXPECT_EQ(channel.title, "kept") << "allocation " << nth;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "allocation " << nth;
        if (!fault.Failed())
            break;  // past the last allocation of a reading
    }
    // At least one pass must have thrown; otherwise the forced failures never took effect and the
    // loop checked nothing.
    EXPECT_GT(failedReadings, 0);
}

}  // namespace
