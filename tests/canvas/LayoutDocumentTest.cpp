/*
 * Pins the XML document that a canvas writes and reads: attribute order, number forms, limits,
 * defaults, older attribute names and the moments at which the owner's callbacks run. Text goes
 * through parse and read into a fresh canvas without a parent, and the values that arrive are
 * checked on the frames and on the recording widgets behind them. For the other direction,
 * writeLayout gives an element tree and layoutText turns it into the text that is compared. The
 * merge test uses no canvas of its own, only two parsed documents.
 */
#include "canvas/WidgetCanvas.h"

#include "platform/XmlText.h"

#include "support/LogCapture.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

#include <cmath>

using tonefold::test::LogCapture;
using tonefold::test::makeTestWidgetFactory;
using tonefold::test::RecordingTestWidget;

namespace
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    // The byte count leaves out the terminating null, so the parser gets exactly the characters of
    // the text.
    return platform::parseXmlText (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Gives each test its own canvas of 1200 by 800 pixels, without a parent component, so a written
// document holds no window size unless a read or a parent supplies one.
class LayoutDocumentTest : public ::testing::Test
{
protected:
    LayoutDocumentTest()
    {
        canvas = std::make_unique<WidgetCanvas> (makeTestWidgetFactory (&made));
        canvas->setBounds (0, 0, 1200, 800);
    }

    RecordingTestWidget* widget (int index)
    {
        // The cast holds because the fixture's factory makes recording widgets. The index must be
        // that of an existing frame; the tests check the frame count first where it is in
        // question.
        return static_cast<RecordingTestWidget*> (canvas->getFrame (index)->getWidget());
    }

    // An ASSERT here ends only this helper, not the calling test: with text that does not parse,
    // the canvas stays as it was and the test goes on. The list is emptied before the read because
    // the widgets it points to are replaced.
    void read (const juce::String& text, bool restoreSize = true)
    {
        auto element = parse (text);
        ASSERT_NE (element, nullptr) << text;
        made.clear();
        canvas->readLayout (*element, restoreSize);
    }

    // Declared before the canvas, whose factory was given its address, so that it is still there
    // while the canvas is destroyed.
    std::vector<RecordingTestWidget*> made;
    std::unique_ptr<WidgetCanvas> canvas;
};

TEST_F (LayoutDocumentTest, WriteReadWriteGivesTheSameText)
{
    auto* a = static_cast<RecordingTestWidget*> (canvas->addWidget ("keyboard", 0.0f, 6.028241157f, 12.0f, 1.5f, "IBM Plex Sans"));
    a->testValue = 7;
    // These characters have to be escaped inside an attribute, so a slip in writing or reading
    // them would change the second text.
    a->instanceValue = "x<y&\"z\"";
    a->setGlow (1, 0.7f);
    a->setNoteNames (2);
    a->setAccentPaint ("0.0000:FF112233,1.0000:FF445566");
    // The two bytes c3 a9 are one accented letter in UTF-8; the name must come back as that letter
    // and not as two characters.
    a->setMidiInput ("dev-1", juce::String::fromUTF8 ("Pad \xc3\xa9"));
    canvas->addWidget ("chordName", 2.948344231f, 0.3388960063f, 6.103311062f, 1.232349157f, {});

    // The callback stays set for both writes, so themeMode stands in both texts although the
    // canvas itself does not read it back.
    canvas->onWriteLayoutExtras = [] (juce::XmlElement& root, bool) { root.setAttribute ("themeMode", 1); };

    const auto first = layoutText (*canvas->writeLayout (true));
    read (first);
    const auto second = layoutText (*canvas->writeLayout (true));

    // Equal texts show that nothing drifts: a coordinate such as 6.028241157 is printed, read as a
    // float and printed the same way again.
    EXPECT_EQ (first, second);
    ASSERT_EQ (canvas->getNumFrames(), 2);
    EXPECT_EQ (widget (0)->testValue, 7);
    EXPECT_EQ (widget (0)->getMidiDeviceName(), juce::String::fromUTF8 ("Pad \xc3\xa9"));
}

TEST_F (LayoutDocumentTest, TheDocumentHasItsFormsAndOrder)
{
    canvas->addWidget ("keyboard", 0.0f, 6.0f, 12.0f, 0.7f, {});
    canvas->onWriteLayoutExtras = [] (juce::XmlElement& root, bool includeState)
    {
        // The owner's attributes follow those of the canvas, and its Audio element follows the
        // widgets. That is why Audio is child 1 below, after the one keyboard.
        root.setAttribute ("themeMode", 0);
        root.createNewChildElement ("Audio")->setAttribute ("withState", includeState ? 1 : 0);
    };

    const auto root = canvas->writeLayout (false);
    EXPECT_EQ (root->getTagName(), juce::String ("TonefoldLayout"));

    juce::StringArray names;
    for (int i = 0; i < root->getNumAttributes(); ++i)
        names.add (root->getAttributeName (i));
    EXPECT_EQ (names.joinIntoString (","), juce::String ("schemaVersion,cols,rows,themeMode")); // no parent, no size read

    const auto* w = root->getChildElement (0);
    ASSERT_NE (w, nullptr);
    juce::StringArray widgetNames;
    for (int i = 0; i < w->getNumAttributes(); ++i)
        widgetNames.add (w->getAttributeName (i));
    // The common attributes come first and the test widget's own two, testValue and instanceValue,
    // come last.
    EXPECT_EQ (widgetNames.joinIntoString (","),
               juce::String ("type,gx,gy,gw,gh,font,uid,glowMode,glowAmount,noteNames,accentPaint,"
                             "midiDeviceId,midiDeviceName,testValue,instanceValue"));
    EXPECT_EQ (w->getStringAttribute ("gx"), juce::String ("0.0"));
    EXPECT_EQ (w->getStringAttribute ("gw"), juce::String ("12.0"));
    // The float nearest to 0.7 is printed with the digits of a double, giving 0.699999988079071.
    // Whole numbers keep one decimal, as in 12.0.
    EXPECT_EQ (w->getStringAttribute ("gh"), juce::String ("0.699999988079071"));
    // A widget without a glow setting of its own is written with mode -1, not left without the
    // attribute.
    EXPECT_EQ (w->getStringAttribute ("glowMode"), juce::String ("-1"));
    EXPECT_EQ (w->getStringAttribute ("glowAmount"), juce::String ("1.0"));
    // The false given to writeLayout reaches the callback as includeState.
    EXPECT_EQ (root->getChildElement (1)->getIntAttribute ("withState"), 0);

    const auto text = layoutText (*root);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With the CR LF pairs taken out, a newline that is left would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (LayoutDocumentTest, GridIsClampedAndAbsentKeepsTheCurrentValue)
{
    struct Case { const char* attributes; int cols, rows; };
    // The cases run in order on one canvas, so an absent value depends on the case before. 60
    // columns are cut to 48 and 1 row is raised to 2. Text without a number ends at the lower
    // limit of 2 instead of keeping the 48. The twenty-digit number is too large even for 64 bits
    // and counts as absent, so the 20 stays.
    const Case cases[] = {
        { "cols=\"60\" rows=\"1\"", 48, 2 },
        { "cols=\"abc\" rows=\"-5\"", 2, 2 },
        { "cols=\"20\"", 20, 2 },            // rows absent: the previous (clamped) value stays
        { "", 20, 2 },
        { "cols=\"99999999999999999999\" rows=\"7\"", 20, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        read (juce::String ("<L ") + c.attributes + "/>");
        EXPECT_EQ (canvas->getCols(), c.cols);
        EXPECT_EQ (canvas->getRows(), c.rows);
    }
}

TEST_F (LayoutDocumentTest, RectanglesAreReadSafely)
{
    struct Case { const char* attributes; float gx, gy, gw, gh; };
    // A missing or non-finite value gives the default, position 0, 0 and size 2 by 1, and so does
    // a size of zero or below. On this 12 by 8 grid a far position is pulled in: gx 1e30 ends at
    // 24, twice the columns, and gy -1e30 at -8, one grid height above the top. A height of 500 is
    // cut to the 8 rows.
    const Case cases[] = {
        { "", 0.0f, 0.0f, 2.0f, 1.0f },
        { "gx=\"1.5\" gy=\"2.25\" gw=\"3\" gh=\"0.5\"", 1.5f, 2.25f, 3.0f, 0.5f },
        { "gx=\"nan\" gy=\"inf\" gw=\"-inf\" gh=\"nan\"", 0.0f, 0.0f, 2.0f, 1.0f },
        { "gw=\"0\" gh=\"-3\"", 0.0f, 0.0f, 2.0f, 1.0f },
        { "gw=\"1e300\" gh=\"500\"", 0.0f, 0.0f, 2.0f, 8.0f },   // beyond the float range: absent
        { "gx=\"1e30\" gy=\"-1e30\"", 24.0f, -8.0f, 2.0f, 1.0f },
        { "gx=\"-12\" gy=\"16\"", -12.0f, 16.0f, 2.0f, 1.0f },
        { "gx=\"abc\" gw=\"0.25\"", 0.0f, 0.0f, 0.25f, 1.0f },  // no clamp to the catalogue minimum
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        read (juce::String ("<TonefoldLayout cols=\"12\" rows=\"8\"><Widget type=\"spectrum\" ") + c.attributes + "/></TonefoldLayout>");
        ASSERT_EQ (canvas->getNumFrames(), 1);
        const auto* f = canvas->getFrame (0);
        EXPECT_FLOAT_EQ (f->gx, c.gx);
        EXPECT_FLOAT_EQ (f->gy, c.gy);
        EXPECT_FLOAT_EQ (f->gw, c.gw);
        EXPECT_FLOAT_EQ (f->gh, c.gh);
    }
}

TEST_F (LayoutDocumentTest, TheReaderTakesWhatItKnowsAndSkipsTheRest)
{
    // Four of the seven children become frames. The root's name does not matter and "widget" is
    // taken in lower case, but attribute names are case-sensitive, so an element with only "Type"
    // has no type and is skipped like the unknown type and Junk.
    read ("<Other cols=\"12\" rows=\"8\">"
          "<Widget type=\"spectrum\"/>"
          "<Widget type=\"noSuchType\" gx=\"3\"/>"
          "<Junk/>"
          "<widget type=\"keyboard\" uid=\"kb-1\" noteNames=\"9\" Type=\"x\"/>"
          "<Widget Type=\"keyboard\"/>"
          "<Widget type=\"padGrid\" padDeviceId=\"old\" midiDeviceId=\"new\" padDeviceName=\"Old pad\"/>"
          "<Widget type=\"padGrid\" padDeviceName=\"Only name\"/>"
          "</Other>");

    ASSERT_EQ (canvas->getNumFrames(), 4);
    EXPECT_EQ (canvas->getFrame (0)->typeId, juce::String ("spectrum"));
    EXPECT_EQ (widget (0)->getGlowMode(), -1);
    EXPECT_EQ (widget (0)->getNoteNames(), -1);
    EXPECT_TRUE (widget (0)->getAccentPaint().isEmpty());
    EXPECT_EQ (widget (1)->uid, juce::String ("kb-1"));
    // The 9 in the document is cut to 2, the upper limit.
    EXPECT_EQ (widget (1)->getNoteNames(), 2);
    // Each attribute falls back by itself: midiDeviceId wins over the older padDeviceId, while the
    // missing midiDeviceName is filled from padDeviceName.
    EXPECT_EQ (widget (2)->getMidiDeviceId(), juce::String ("new"));
    EXPECT_EQ (widget (2)->getMidiDeviceName(), juce::String ("Old pad"));
    EXPECT_EQ (widget (3)->getMidiDeviceId(), juce::String());
    EXPECT_EQ (widget (3)->getMidiDeviceName(), juce::String ("Only name"));
    // Id and name are handed over together in one call, even when the id is empty.
    EXPECT_EQ (widget (3)->midiInputCalls, 1);
    EXPECT_EQ (widget (0)->midiInputCalls, 1); // also when both are empty
}

TEST_F (LayoutDocumentTest, GlowModeIsAppliedAndANonFiniteAmountKeepsTheWidgets)
{
    read ("<L><Widget type=\"spectrum\" glowMode=\"5\" glowAmount=\"9\"/>"
          "<Widget type=\"spectrum\" glowMode=\"0\" glowAmount=\"nan\"/></L>");
    // Mode 5 is cut to 1 and amount 9 to 2. In the second widget the mode is applied although the
    // amount "nan" is dropped, which leaves the widget's own 1.0.
    EXPECT_EQ (widget (0)->getGlowMode(), 1);
    EXPECT_FLOAT_EQ (widget (0)->getGlowAmount(), 2.0f);
    EXPECT_EQ (widget (1)->getGlowMode(), 0);
    EXPECT_FLOAT_EQ (widget (1)->getGlowAmount(), 1.0f);
}

TEST_F (LayoutDocumentTest, OlderGlowValuesAreMigratedWithOneLogLine)
{
    struct Case
    {
        const char* widgets;
        std::vector<int> modes;
        const char* line;
    };
    // Older documents have only glow. When the values agree, each widget goes to -1 and follows
    // the app setting; "yes", "t" and "1" agree, and so do 1.0000001, a missing amount and 1.0.
    // When they differ, glow becomes the widget's own mode 1 or 0. An amount of 1.001 against 1.0
    // is already a difference.
    const Case cases[] = {
        { "<Widget type=\"a\" glow=\"1\" glowAmount=\"1.0\"/><Widget type=\"a\" glow=\"yes\" glowAmount=\"1.0000001\"/>"
          "<Widget type=\"a\" glow=\"1\"/><Widget type=\"a\" glow=\"t\" glowAmount=\"1.0\"/>",
          { -1, -1, -1, -1 }, "Glow: layout has no glowMode; 4 legacy value(s) uniform (1) -> inherit the app setting" },
        { "<Widget type=\"a\" glow=\"1\"/><Widget type=\"a\" glow=\"0\" glowAmount=\"0.5\"/>",
          { 1, 0 }, "Glow: layout has no glowMode; 2 legacy value(s) MIXED -> kept as per-widget overrides" },
        { "<Widget type=\"a\" glow=\"1\" glowAmount=\"1.0\"/><Widget type=\"a\" glow=\"1\" glowAmount=\"1.001\"/>",
          { 1, 1 }, "Glow: layout has no glowMode; 2 legacy value(s) MIXED -> kept as per-widget overrides" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        LogCapture log;
        // "a" is shorthand in the table. It must become a type the factory knows, or the reader
        // would skip the widgets.
        read (juce::String ("<L>") + juce::String (c.widgets).replace ("\"a\"", "\"spectrum\"") + "</L>");

        ASSERT_EQ (canvas->getNumFrames(), (int) c.modes.size());
        for (int i = 0; i < canvas->getNumFrames(); ++i)
            EXPECT_EQ (widget (i)->getGlowMode(), c.modes[(size_t) i]) << i;

        // Compares the whole log, so a second line would fail as well as a wrong one.
        EXPECT_EQ (log.lines(), juce::StringArray (c.line));
    }

    LogCapture quiet;
    // Once glowMode is present the older glow is not migrated, even where the two disagree, and
    // nothing is logged.
    read ("<L><Widget type=\"spectrum\" glowMode=\"1\" glow=\"0\"/></L>");
    EXPECT_TRUE (quiet.lines().isEmpty());
}

TEST_F (LayoutDocumentTest, SizeIsRememberedAndReportedOnlyWhenOpening)
{
    std::vector<std::pair<int, int>> sizes;
    canvas->onLayoutSizeLoaded = [&] (int w, int h) { sizes.push_back ({ w, h }); };

    // Only the first read reports a size. The second has restoreSize off, so 800 by 600 is
    // remembered without a report; the third has a zero height and the fourth no size, and neither
    // replaces what is remembered.
    read ("<L width=\"1290\" height=\"842\"/>");
    read ("<L width=\"800\" height=\"600\"/>", false);
    read ("<L width=\"800\" height=\"0\"/>");
    read ("<L/>");

    ASSERT_EQ (sizes.size(), 1u);
    EXPECT_EQ (sizes[0], std::make_pair (1290, 842));

    // No parent: the last size read is written.
    const auto root = canvas->writeLayout (false);
    EXPECT_EQ (root->getIntAttribute ("width"), 800);
    EXPECT_EQ (root->getIntAttribute ("height"), 600);

    juce::Component editor;
    editor.setSize (1000, 700);
    editor.addAndMakeVisible (*canvas);
    // With a parent, the parent's current size is written instead of the remembered one: 1000, not
    // 800.
    EXPECT_EQ (canvas->writeLayout (false)->getIntAttribute ("width"), 1000);
    // The canvas belongs to the fixture and outlives this local editor, so it is detached first.
    editor.removeChildComponent (canvas.get());
}

TEST_F (LayoutDocumentTest, TheOwnersCallbacksRunInTheirPlaces)
{
    juce::StringArray calls;
    canvas->onReadLayoutExtras = [&] (const juce::XmlElement& root) { calls.add ("extras " + juce::String (canvas->getNumFrames()) + " " + root.getStringAttribute ("themeMode", "absent")); };
    canvas->onSelectionCleared = [&] { calls.add ("cleared"); };
    canvas->onLayoutChanged = [&] { calls.add ("changed"); };

    read ("<L><Widget type=\"spectrum\"/></L>");
    // The extras callback already sees the new widget, hence the count of 1, and the selection is
    // cleared both before and after it. A read does not report a layout change. "absent" is the
    // fallback for the missing themeMode.
    EXPECT_EQ (calls.joinIntoString ("|"), juce::String ("cleared|extras 1 absent|cleared"));
}

TEST_F (LayoutDocumentTest, MergeTakesTheCanvasPartOfTheSnapshot)
{
    auto snapshot = parse ("<TonefoldLayout cols=\"20\" themeMode=\"1\"><Widget type=\"a\"/><widget type=\"b\"/><Widget type=\"c\"/><Audio x=\"snap\"/></TonefoldLayout>");
    auto current = parse ("<Current cols=\"12\" rows=\"8\" themeMode=\"0\"><Widget type=\"1\"/><Audio x=\"cur\"/><Widget type=\"2\"/><Widget type=\"3\"/><Widget type=\"4\"/><Widget type=\"5\"/></Current>");
    const auto before = layoutText (*current);

    // The snapshot gives cols and the widgets. The tag name, themeMode and Audio come from the
    // current document, and so does rows, which the snapshot lacks. The three snapshot widgets
    // replace all five current ones and stand before Audio, making four children.
    const auto merged = WidgetCanvas::mergeCanvasPart (*snapshot, *current);

    EXPECT_EQ (merged->getTagName(), juce::String ("Current"));
    EXPECT_EQ (merged->getStringAttribute ("cols"), juce::String ("20"));
    EXPECT_EQ (merged->getStringAttribute ("rows"), juce::String ("8"));
    EXPECT_EQ (merged->getStringAttribute ("themeMode"), juce::String ("0"));
    ASSERT_EQ (merged->getNumChildElements(), 4);
    EXPECT_EQ (merged->getChildElement (0)->getStringAttribute ("type"), juce::String ("a"));
    EXPECT_EQ (merged->getChildElement (1)->getStringAttribute ("type"), juce::String ("b"));
    EXPECT_EQ (merged->getChildElement (2)->getStringAttribute ("type"), juce::String ("c"));
    EXPECT_EQ (merged->getChildElement (3)->getStringAttribute ("x"), juce::String ("cur"));
    // The result is a new document; the one passed in must not change.
    EXPECT_EQ (layoutText (*current), before);
}
} // namespace
