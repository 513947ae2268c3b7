/*
 * Checks what an X11ClipboardOwner answers when other clients ask for its selection. A test offers
 * files and a text, then asks for one target at a time through a SelectionRequestor and compares
 * the type and bytes it gets back. The URI helpers are tested without a display, and one test
 * points DISPLAY at a server that should not exist. The other tests use the fixture, which skips
 * them when the requestor has no connection.
 */
#include "platform/X11ClipboardOwner.h"

#include "support/PollUntil.h"
#include "support/SignalStackProbe.h"
#include "support/SelectionRequestor.h"

#include <gtest/gtest.h>

#include <cstdlib>

using tonefold::test::SelectionRequestor;

namespace
{
class X11ClipboardOwnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, so the bodies can use the
        // requestor without checking it.
        if (! requestor.isConnected())
            GTEST_SKIP() << "no display";
    }

    /** Whether the owner holds the selection for these files and text. The offer waits a while
        for the display server; a loaded server may answer later, when the offer is still made. */
    static bool offered (X11ClipboardOwner& owner, const juce::StringArray& paths, const juce::String& text)
    {
        return owner.offer (paths, text) || tonefold::test::pollUntil ([&owner] { return owner.owns(); });
    }

    // Parallel test processes share the display: each uses a selection of its own.
    const juce::String selection = "TONEFOLD_TEST_SELECTION_" + juce::String (juce::Random().nextInt64());
    SelectionRequestor requestor;
};

// The two names hold what an encoder can get wrong: spaces, a letter of two UTF-8 bytes, and a
// '#', which would start a fragment in a URI.
const auto aFile = juce::String ("/tmp/a b/take 1.wav");
const auto anotherFile = juce::String::fromUTF8 ("/tmp/caf\xc3\xa9/take#2.wav");
} // namespace

TEST (X11ClipboardOwner, UrisPercentEncodeAllButUnreservedCharacters)
{
    EXPECT_EQ (X11ClipboardOwner::fileUri (aFile), "file:///tmp/a%20b/take%201.wav");
    // Each UTF-8 byte is encoded by itself, so the one letter C3 A9 becomes %C3%A9. Slashes stay
    // as they are.
    EXPECT_EQ (X11ClipboardOwner::fileUri (anotherFile), "file:///tmp/caf%C3%A9/take%232.wav");
    EXPECT_EQ (X11ClipboardOwner::fileUri ("/x/A-z_0.9~%?&"), "file:///x/A-z_0.9~%25%3F%26");
    // Every line of the URI list ends in CR LF, the last one too. The GNOME form starts with the
    // word copy and puts a bare LF between lines, with none at the end.
    EXPECT_EQ (X11ClipboardOwner::uriList ({ "/a", "/b" }), "file:///a\r\nfile:///b\r\n");
    EXPECT_EQ (X11ClipboardOwner::gnomeCopiedFiles ({ "/a", "/b" }), "copy\nfile:///a\nfile:///b");
}

TEST_F (X11ClipboardOwnerTest, EveryTargetIsAnsweredWithTheFilesOrTheText)
{
    X11ClipboardOwner owner (selection);
    const auto text = aFile + "\r\n" + anotherFile;
    ASSERT_TRUE (offered (owner, { aFile, anotherFile }, text));
    EXPECT_TRUE (owner.owns());

    const auto uris = "file:///tmp/a%20b/take%201.wav\r\nfile:///tmp/caf%C3%A9/take%232.wav\r\n";
    const auto utf8 = text.toStdString();
    // In Latin-1 the accented letter is the single byte E9, so this answer is one byte shorter
    // than the UTF-8 one.
    const std::string latin1 = std::string ("/tmp/a b/take 1.wav\r\n/tmp/caf") + '\xe9' + "/take#2.wav";

    // The type is listed apart from the target because they can differ: TEXT leaves the encoding
    // to the owner, which answers with UTF8_STRING.
    struct Case { const char* target; const char* type; std::string bytes; };

    for (const auto& c : { Case { "text/uri-list", "text/uri-list", uris },
                           Case { "x-special/gnome-copied-files", "x-special/gnome-copied-files",
                                  "copy\nfile:///tmp/a%20b/take%201.wav\nfile:///tmp/caf%C3%A9/take%232.wav" },
                           Case { "UTF8_STRING", "UTF8_STRING", utf8 },
                           Case { "TEXT", "UTF8_STRING", utf8 },
                           Case { "text/plain;charset=utf-8", "text/plain;charset=utf-8", utf8 },
                           Case { "STRING", "STRING", latin1 },
                           Case { "text/plain", "text/plain", latin1 } })
    {
        SCOPED_TRACE (c.target);
        const auto answer = requestor.request (selection, c.target);
        ASSERT_TRUE (answer.given);
        EXPECT_EQ (answer.type, c.type);
        EXPECT_EQ (answer.bytes, c.bytes);
    }

    // The list is compared as a whole, so a new target or a changed order has to be entered here
    // too.
    const auto targets = requestor.request (selection, "TARGETS");
    ASSERT_TRUE (targets.given);
    EXPECT_EQ (targets.type, "ATOM");
    EXPECT_EQ (targets.bytes, "TARGETS\nTIMESTAMP\ntext/uri-list\nx-special/gnome-copied-files\nUTF8_STRING\nTEXT\n"
                              "text/plain;charset=utf-8\nSTRING\ntext/plain\n");

    const auto stamp = requestor.request (selection, "TIMESTAMP");
    ASSERT_TRUE (stamp.given);
    EXPECT_EQ (stamp.type, "INTEGER");
    // In X11 a time of 0 is CurrentTime, a placeholder that would not tell when the selection was
    // taken.
    EXPECT_NE (stamp.bytes, "0");

    // A target that was not offered is refused, not answered with empty data.
    EXPECT_FALSE (requestor.request (selection, "image/png").given);
}

TEST_F (X11ClipboardOwnerTest, TextOutsideLatin1IsNotOfferedAsLatin1)
{
    X11ClipboardOwner owner (selection);
    // The note sign is U+2669, and Latin-1 ends at U+00FF. Both Latin-1 targets must therefore be
    // refused and also be missing from TARGETS, so that no client picks one.
    const auto path = juce::String::fromUTF8 ("/tmp/\xe2\x99\xa9.wav");
    ASSERT_TRUE (offered (owner, { path }, path));

    EXPECT_FALSE (requestor.request (selection, "STRING").given);
    EXPECT_FALSE (requestor.request (selection, "text/plain").given);
    EXPECT_EQ (requestor.request (selection, "UTF8_STRING").bytes, path.toStdString());
    EXPECT_EQ (requestor.request (selection, "TARGETS").bytes,
               "TARGETS\nTIMESTAMP\ntext/uri-list\nx-special/gnome-copied-files\nUTF8_STRING\nTEXT\ntext/plain;charset=utf-8\n");

    // The text can change without a new offer; the files stay.
    owner.setText ("/tmp/plain.wav");
    // STRING was refused a moment ago and is answered now, so the Latin-1 check follows the
    // current text and not the one first offered.
    EXPECT_EQ (requestor.request (selection, "STRING").bytes, "/tmp/plain.wav");
    EXPECT_EQ (requestor.request (selection, "text/uri-list").bytes, "file:///tmp/%E2%99%A9.wav\r\n");
}

TEST_F (X11ClipboardOwnerTest, AnAnswerTooLargeForOnePropertyIsRefused)
{
    X11ClipboardOwner owner (selection);
    // One byte over the limit. The text is plain ASCII, so it has the same length in UTF-8 and in
    // Latin-1 and both are refused.
    const auto huge = juce::String::repeatedString ("x", (int) X11ClipboardOwner::maxAnswerBytes + 1);
    ASSERT_TRUE (offered (owner, { "/tmp/take.wav" }, huge));

    EXPECT_FALSE (requestor.request (selection, "UTF8_STRING").given);
    EXPECT_FALSE (requestor.request (selection, "STRING").given);

    // The owner keeps answering what fits.
    EXPECT_EQ (requestor.request (selection, "text/uri-list").bytes, "file:///tmp/take.wav\r\n");
    EXPECT_TRUE (requestor.request (selection, "TARGETS").given);
}

TEST_F (X11ClipboardOwnerTest, AnotherProgramsCopyEndsTheOffer)
{
    X11ClipboardOwner owner (selection);
    ASSERT_TRUE (offered (owner, { "/tmp/take.wav" }, "/tmp/take.wav"));

    requestor.takeSelection (selection);
    // The loss is polled for because the server tells the old owner through an event, which may
    // arrive after takeSelection returns.
    EXPECT_TRUE (tonefold::test::pollUntil ([&owner] { return ! owner.owns(); }));

    // A new copy takes it back.
    ASSERT_TRUE (offered (owner, { "/tmp/other.wav" }, "/tmp/other.wav"));
    EXPECT_EQ (requestor.request (selection, "UTF8_STRING").bytes, "/tmp/other.wav");
}

TEST_F (X11ClipboardOwnerTest, EachOfManyCopiesInARowIsTakenAtOnce)
{
    // Every copy waits on one answer from the display server, which can arrive while the serving
    // thread is busy sending: it must be seen then, not when the next event happens to come.
    X11ClipboardOwner owner (selection);

    for (int copy = 0; copy < 300; ++copy)
    {
        const auto path = "/tmp/take " + juce::String (copy) + ".wav";
        // Calls offer directly, not offered(): the polling there would hide an answer that was
        // noticed late.
        ASSERT_TRUE (owner.offer ({ path }, path)) << "copy " << copy;
    }

    // Ownership alone would not show which copy is served, so the text must be that of the last
    // one.
    EXPECT_EQ (requestor.request (selection, "UTF8_STRING").bytes, "/tmp/take 299.wav");
}

TEST (X11ClipboardOwner, WithoutADisplayNothingIsOffered)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    // Asked separately because previous is empty both for an unset DISPLAY and for one set to an
    // empty string, and the end of the test has to restore the right one.
    const auto hadDisplay = std::getenv ("DISPLAY") != nullptr;
    ::setenv ("DISPLAY", ":9999", 1);

    {
        // Lives in a block of its own, so the owner is gone before DISPLAY changes back.
        X11ClipboardOwner owner ("TONEFOLD_TEST_NO_DISPLAY");
        EXPECT_FALSE (owner.offer ({ "/tmp/take.wav" }, "/tmp/take.wav"));
        EXPECT_FALSE (owner.owns());
        // Has no result to check; without a display the call just has to return.
        owner.setText ("ignored");
    }

    if (hadDisplay)
        ::setenv ("DISPLAY", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("DISPLAY");
}

TEST_F (X11ClipboardOwnerTest, TheServingThreadHasAStackForTheCrashHandler)
{
    // Taken before the owner exists, so its serving thread is not among these.
    const auto before = tonefold::test::SignalStackProbe::threadIds();
    X11ClipboardOwner owner (selection);
    ASSERT_TRUE (offered (owner, { aFile }, aFile));
    // An answer proves that the serving thread is up and running before its stack is looked at.
    ASSERT_TRUE (requestor.request (selection, "UTF8_STRING").given);

    // An alternate signal stack belongs to one thread only. A handler for a stack overflow needs
    // it, as the thread's normal stack has no room left.
    EXPECT_EQ (tonefold::test::SignalStackProbe::threadsWithoutSignalStack (before), juce::StringArray());
}
