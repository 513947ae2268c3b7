/*
 * Holds parseXmlText to two promises: well-formed text gives the tree that JUCE's own parser
 * gives, and anything else gives null. Trees are compared as text written by treeOf, while the
 * refusals cover broken syntax, document types, bad UTF-8 and hostile files. Small generators
 * build documents that sit exactly at the depth and attribute limits or just past them.
 */
#include "platform/XmlText.h"

#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using platform::parseXmlText;

// Writes a tree in one fixed form, so that two trees can be compared as strings and a mismatch can
// be read in the test's output. A null tree becomes a text of its own, which no real tree
// produces.
juce::String treeOf (const juce::XmlElement* e)
{
    if (e == nullptr)
        return "(null)";

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    format.dtd = {};
    format.customHeader = "-";
    return e->toString (format);
}

// A depth of 2 gives <e><e></e></e>, so depth counts the root element as well.
juce::String nestedText (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<e>";

    for (int i = 0; i < depth; ++i)
        text += "</e>";

    return juce::String (text);
}

// A count of 2 gives <e a0="0" a1="1"/>. The names all differ, because a repeated one would be
// refused for that reason and not for the count.
juce::String elementWithAttributes (int count)
{
    juce::String text ("<e");

    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"" << i << "\"";

    return text + "/>";
}

// What the program writes and reads back builds the same tree the framework's parser builds from
// the same well-formed text, so every caller reads it as before.
TEST (XmlText, BuildsTheSameTreeAsTheFrameworkForWellFormedText)
{
    const char* texts[] = {
        "<a/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Layout v=\"1\" name=\"A &amp; B &lt;&gt; &quot;q&quot; &apos;\">\r\n  <Widget type=\"keys\"/>\r\n</Layout>\r\n",
        "<a t=\"&#x41;&#66;&#10;&#13;&#9;&#x1F3B9;\">&#x41;&#66;</a>",
        "<a>  one <b/> two &amp; three <c>x</c>   </a>",
        "<a>\n  <!-- a comment -->\n  <b/>\n  text<!-- between -->more\n</a>",
        "<a><![CDATA[<raw> & text]]><![CDATA[]]>after</a>",
        "<a>line\r\nnext\rlast</a>",
        "<a n=\"caf\xc3\xa9 \xe2\x99\xaf \xf0\x9d\x84\x9e\">\xc3\xa9t\xc3\xa9</a>",
        "<a>   </a>",
        "<a:b xmlns:a=\"urn:x\" a:c=\"1\"/>",
        "<!-- before --><a/><!-- after -->",
    };

    for (const auto* text : texts)
    {
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (text));
        const auto ours = parseXmlText (text, std::strlen (text));

        // Without this, text that both parsers refuse would compare as equal and pass.
        ASSERT_NE (theirs, nullptr) << text;
        EXPECT_EQ (treeOf (ours.get()), treeOf (theirs.get())) << text;
    }
}

TEST (XmlText, SkipsAByteOrderMarkAndTakesNamesBeyondAscii)
{
    const char text[] = "\xef\xbb\xbf<a\xc3\xa9 \xc3\xa9t\xc3\xa9=\"1\"/>";
    // The length leaves out the literal's closing zero, so the text ends right after the last
    // bracket.
    const auto e = parseXmlText (text, sizeof (text) - 1);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getTagName(), juce::String::fromUTF8 ("a\xc3\xa9"));
    EXPECT_EQ (e->getStringAttribute (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9")), "1");
}

TEST (XmlText, StopsAtTheFirstZeroByteAsAStateBlockCarriesOne)
{
    const char block[] = "<a x=\"1\"/>\0garbage";
    // Passes all 19 bytes: 10 of XML, a zero, 7 of garbage and the literal's own zero. Were the
    // zero not taken as the end, the garbage would count as trailing text, which is refused.
    const auto e = parseXmlText (block, sizeof (block));
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getStringAttribute ("x"), "1");
}

TEST (XmlText, RefusesWhatIsNotAPlainWellFormedDocument)
{
    // The cases run from text that is cut off or badly nested, through references and declarations
    // that are not accepted, to bytes that are not valid UTF-8. Among those, C0 80 is an overlong
    // zero, ED A0 80 a surrogate, F4 90 80 80 lies past U+10FFFF, and E2 82 breaks off in
    // mid-character. A document type is refused even when the root element after it is fine.
    const char* texts[] = {
        "",
        "<o>&#x",
        "<o>&#x41",
        "<a>",
        "<a></b>",
        "<a/>trailing",
        "<a x=1/>",
        "<a>&undefined;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<Backend url=\"https://x\" apiKey=\"k\"><?pi?>text</Backend>",
        "<?xml-stylesheet href=\"x\"?><a/>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><a/>",
        "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><l>&b;</l>",
        "<a x=\"\xc0\x80\"/>",
        "<a>\xed\xa0\x80</a>",
        "<a>\xf4\x90\x80\x80</a>",
        "<a>\xff</a>",
        "<a>\xe2\x82</a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>",
        "<a x=\"1\" x=\"2\"/>",
    };

    for (const auto* text : texts)
        EXPECT_EQ (parseXmlText (text, std::strlen (text)), nullptr) << text;

    // A null pointer gives null whatever length comes with it, so the length must not lead to a
    // read.
    EXPECT_EQ (parseXmlText (nullptr, 10), nullptr);
}

TEST (XmlText, ReadsTheHostileFilesAsNothingAndReturns)
{
    for (const auto& file : tonefold::test::hostileXmlFiles())
    {
        // An empty file is refused in any case, so it would pass without testing anything.
        ASSERT_GT (file.bytes.getSize(), 0u) << file.name;
        // The time limit turns a parser that never comes back into a failure of the file named
        // here.
        tonefold::test::returnsWithin (tonefold::test::hangTimeoutMs, [&]
        {
            EXPECT_EQ (parseXmlText (file.bytes.getData(), file.bytes.getSize()), nullptr) << file.name;
        }, file.name.toRawUTF8());
    }
}

TEST (XmlText, CapsDepthAndAttributesPerElement)
{
    // The limit itself is still allowed, and one level more is refused.
    EXPECT_NE (parseXmlText (nestedText (platform::maxXmlDepth)), nullptr);
    EXPECT_EQ (parseXmlText (nestedText (platform::maxXmlDepth + 1)), nullptr);
    // Far past the limit the answer must still be null, not a stack used up by nesting.
    EXPECT_EQ (parseXmlText (nestedText (100000)), nullptr);

    const auto most = parseXmlText (elementWithAttributes (platform::maxXmlAttributes));
    ASSERT_NE (most, nullptr);
    EXPECT_EQ (most->getNumAttributes(), platform::maxXmlAttributes);
    // The attributes count from a0, so a1023 is there only if the limit is at least 1024; a lower
    // limit would make this line fail.
    EXPECT_EQ (most->getStringAttribute ("a1023"), "1023");
    EXPECT_EQ (parseXmlText (elementWithAttributes (platform::maxXmlAttributes + 1)), nullptr);
}

TEST (XmlText, KeepsChildrenInDocumentOrder)
{
    juce::String text ("<list>");

    for (int i = 0; i < 5000; ++i)
        text << "<item n=\"" << i << "\"/>";

    const auto list = parseXmlText (text + "</list>");
    ASSERT_NE (list, nullptr);
    // Children have no cap as low as the one on attributes. The first and last numbers then show
    // that the order was not reversed.
    ASSERT_EQ (list->getNumChildElements(), 5000);
    EXPECT_EQ (list->getChildElement (0)->getIntAttribute ("n"), 0);
    EXPECT_EQ (list->getChildElement (4999)->getIntAttribute ("n"), 4999);
}

TEST (XmlText, MatchesTheRequiredRootTagOnly)
{
    EXPECT_NE (platform::parseXmlTextIfTagMatches ("<Prefs a=\"1\"/>", "Prefs"), nullptr);
    // A different root gives null just as malformed text does, so a caller cannot tell the two
    // apart.
    EXPECT_EQ (platform::parseXmlTextIfTagMatches ("<Other a=\"1\"/>", "Prefs"), nullptr);
}
} // namespace
