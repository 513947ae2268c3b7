/*
 * Checks the SFZ parser from the outside: text is written into a temporary folder and parsed, and
 * the regions, ignored opcodes or error message are compared with literal values. Most tests go
 * through parseText, which stores the text as test.sfz, so that name and the folder root decide
 * which error prefixes and sample paths to expect. Tables that parse text build a new
 * SfzTestInstrument for each row, and any file a text includes is written before the parse. The
 * last test also calls parseFile and parseData directly, for input that cannot be written as
 * ordinary text.
 */
#include "instruments/SfzParser.h"
#include "tests/instruments/SfzTestInstrument.h"

#include <gtest/gtest.h>

using tonefold::test::SfzTestInstrument;

namespace
{
// Writes the text and parses it at once, so files named by an #include must already exist. A
// second call on the same instrument overwrites test.sfz.
SfzParser::Result parseText (const SfzTestInstrument& instrument, const juce::String& text)
{
    return SfzParser::parseFile (instrument.writeText ("test.sfz", text));
}
} // namespace

TEST (SfzRegionTest, KeysAreReadAsNumbersOrNoteNames)
{
    struct Case { const char* text; int key; };
    // A note name gives (octave + 1) * 12 plus its semitone: c#4 is 5 * 12 + 1 = 61, and e#2 is 3
    // * 12 + 5 = 41. The value -1 is accepted as a key, while -2 marks text that is no key. That
    // is why c10, which would be 132, and the number 128 both give -2.
    const Case cases[] = {
        { "60", 60 }, { "0", 0 }, { "127", 127 }, { "-1", -1 },
        { "c4", 60 }, { "C4", 60 }, { "c#4", 61 }, { "db4", 61 }, { "Bb3", 58 }, { "b3", 59 },
        { "a0", 21 }, { "c-1", 0 }, { "g9", 127 }, { "e#2", 41 },
        { "128", -2 }, { "-2", -2 }, { "h4", -2 }, { "c", -2 }, { "c10", -2 }, { "", -2 }, { "c4x", -2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SfzRegion::parseKey (c.text), c.key);
    }
}

TEST (SfzParserTest, RegionsInheritFromTheHeadersAboveThem)
{
    SfzTestInstrument instrument;
    auto result = parseText (instrument,
        "<control> default_path=samples/\n"
        "<global> volume=-6 ampeg_release=0.5\n"
        "<master> tune=10\n"
        "<group> lovel=1 hivel=64 pan=-20\n"
        "<region> sample=soft c4.wav lokey=c4 hikey=d#4 pitch_keycenter=60\n"
        "<region> sample=other.wav key=e4 volume=-3 // the region overrides its group\n"
        "<group> lovel=65\n"
        "<region> sample=loud.wav\n"
        "<master>\n"
        "<region> sample=plain.wav\n"
        "<global>\n"
        "<region> sample=bare.wav\n");

    // These two checks end the test on failure, because the lines below index into regions.
    ASSERT_TRUE (result.succeeded()) << result.error;
    ASSERT_EQ (result.regions.size(), 5u);

    auto& soft = result.regions[0];
    // The value keeps its space and ends before lokey, and default_path is put in front of it. No
    // sample is ever written here, so parsing must not depend on the audio file being there.
    EXPECT_EQ (soft.sample, instrument.root().getChildFile ("samples/soft c4.wav"));
    EXPECT_EQ (soft.loKey, 60);
    // d#4 is 5 * 12 + 3 = 63.
    EXPECT_EQ (soft.hiKey, 63);
    EXPECT_EQ (soft.hiVel, 64);
    EXPECT_FLOAT_EQ (soft.volume, -6.0f);
    EXPECT_FLOAT_EQ (soft.tune, 10.0f);
    EXPECT_FLOAT_EQ (soft.pan, -20.0f);
    EXPECT_FLOAT_EQ (soft.ampegRelease, 0.5f);

    auto& other = result.regions[1];
    // A single key=e4 sets the lowest key, the highest key and the pitch centre, all to 5 * 12 + 4
    // = 64.
    EXPECT_EQ (other.loKey, 64);
    EXPECT_EQ (other.hiKey, 64);
    EXPECT_EQ (other.pitchKeycenter, 64);
    // The region's own volume replaces the -6 of the global header, and the comment after it does
    // not become part of the value.
    EXPECT_FLOAT_EQ (other.volume, -3.0f);

    EXPECT_EQ (result.regions[2].loVel, 65);
    EXPECT_FLOAT_EQ (result.regions[2].pan, 0.0f);            // a new group starts from the master
    EXPECT_FLOAT_EQ (result.regions[3].tune, 0.0f);           // a new master starts from the global
    EXPECT_FLOAT_EQ (result.regions[3].volume, -6.0f);
    EXPECT_FLOAT_EQ (result.regions[4].volume, 0.0f);         // a new global starts afresh
}

TEST (SfzParserTest, DefinesIncludesAndCommentsAreFollowed)
{
    SfzTestInstrument instrument;
    // The included file uses variables that only the including file defines, so definitions must
    // carry over into an include.
    instrument.writeText ("parts/keys.sfz", "<region> sample=$NAME.wav key=$KEY\n");
    // The first #define stands behind the end of a block comment, so closing the comment must
    // leave the rest of that line to be read as a directive.
    auto result = parseText (instrument,
        "/* a block comment\n"
        "   over two lines */ #define $KEY 62\n"
        "#define $KEYCENTER 50\n"
        "#define $NAME piano $KEY\n"
        "#include \"parts/keys.sfz\"\n"
        "<region> sample=x.wav pitch_keycenter=$KEYCENTER lokey=$KEY\n");

    ASSERT_TRUE (result.succeeded()) << result.error;
    ASSERT_EQ (result.regions.size(), 2u);
    // The value of $NAME runs to the end of its line, space included, and $KEY inside it becomes
    // 62.
    EXPECT_EQ (result.regions[0].sample.getFileName(), "piano 62.wav");
    EXPECT_EQ (result.regions[0].loKey, 62);
    // $KEYCENTER must not be read as $KEY followed by CENTER, which would give 62CENTER.
    EXPECT_EQ (result.regions[1].pitchKeycenter, 50);
    EXPECT_EQ (result.regions[1].loKey, 62);
}

TEST (SfzParserTest, VariablesAreReplacedByTheLongestDefinedName)
{
    // A value is expanded when it is defined: $AB stores ab62 because $KEY is known by then, while
    // $EARLY keeps the text $LATE, which is not looked up again later. The name after #define is
    // left alone, otherwise $KEYCENTER would turn into 62CENTER. A repeated #define replaces the
    // earlier value.
    const juce::String defines = "#define $KEY 62\n"
                                 "#define $KEYCENTER 50\n"
                                 "#define $KEY_1 k1\n"
                                 "#define $A a\n"
                                 "#define $AB ab$KEY\n"
                                 "#define $EARLY $LATE\n"
                                 "#define $LATE late\n"
                                 "#define $AGAIN one\n"
                                 "#define $AGAIN two\n";

    struct Case { const char* sample; const char* expected; };
    // The longest defined name that fits wins and the remaining characters stay as text: $KEY_12
    // matches $KEY_1 rather than $KEY and gives k1 followed by 2. Where no defined name fits, as
    // in $KE or the differently cased $key, the text is kept unchanged.
    const Case cases[] = {
        { "$KEY",           "62" },
        { "$KEYCENTER",     "50" },
        { "$KEYCENTERX",    "50X" },
        { "$KEYC",          "62C" },
        { "$KEY_1",         "k1" },
        { "$KEY_12",        "k12" },
        { "$KEY.x",         "62.x" },
        { "$KE",            "$KE" },
        { "$",              "$" },
        { "$$KEY",          "$62" },
        { "x$KEY$KEY",      "x6262" },
        { "$AB",            "ab62" },
        { "$ABC",           "ab62C" },
        { "$A_B",           "a_B" },
        { "$EARLY",         "$LATE" },
        { "$AGAIN",         "two" },
        { "$key",           "$key" },
        { "a $KEY b",       "a 62 b" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sample);
        SfzTestInstrument instrument;
        auto result = parseText (instrument, defines + "<region> sample=" + c.sample + ".wav\n");
        ASSERT_TRUE (result.succeeded()) << result.error;
        ASSERT_EQ (result.regions.size(), 1u);
        EXPECT_EQ (result.regions[0].sample.getFileName(), juce::String (c.expected) + ".wav");
    }
}

TEST (SfzParserTest, ValuesRunToTheNextOpcode)
{
    SfzTestInstrument instrument;
    // The first value contains backslashes and spaces, and the second header follows 22 without a
    // space. Only the next opcode or header may end a value.
    auto result = parseText (instrument,
        "<region> sample=..\\shared\\my piano A0.wav lokey=21 hikey=22<region>sample=b.wav loop_mode=loop_sustain trigger=release\n");

    ASSERT_TRUE (result.succeeded()) << result.error;
    ASSERT_EQ (result.regions.size(), 2u);
    // Backslashes count as folder separators, and the leading .. climbs out of the folder that
    // holds test.sfz.
    EXPECT_EQ (result.regions[0].sample, instrument.root().getParentDirectory().getChildFile ("shared/my piano A0.wav"));
    EXPECT_EQ (result.regions[0].hiKey, 22);
    EXPECT_EQ (result.regions[1].loopMode, SfzRegion::LoopMode::loopSustain);
    EXPECT_EQ (result.regions[1].trigger, SfzRegion::Trigger::release);
}

TEST (SfzParserTest, UnknownOpcodesAreIgnoredAndListedOncePerFile)
{
    SfzTestInstrument instrument;
    instrument.writeText ("more.sfz", "<region> sample=b.wav fil_type=lpf_2p\n");
    // cutoff and fil_type each occur in this text, and fil_type again in more.sfz. Repeats within
    // one file are merged, but each file gets its own entry.
    auto result = parseText (instrument,
        "<control> set_cc64=0\n"
        "<group> cutoff=500 fil_type=lpf_2p\n"
        "<region> sample=a.wav cutoff=600\n"
        "<curve> v000=0\n"
        "#include \"more.sfz\"\n");

    ASSERT_TRUE (result.succeeded()) << result.error;
    ASSERT_EQ (result.regions.size(), 2u);
    ASSERT_EQ (result.ignored.size(), 2);

    // Picks the entry for test.sfz whichever of the two comes first. The names inside it are
    // expected in order of first appearance.
    auto mainLine = result.ignored[result.ignored[0].contains ("test.sfz") ? 0 : 1];
    EXPECT_TRUE (mainLine.contains ("set_cc64, cutoff, fil_type, <curve>")) << mainLine;
}

TEST (SfzParserTest, BadInputNamesTheFileAndLine)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        { "<region> sample=a.wav\n<regoin> sample=b.wav\n",             "test.sfz, line 2: unknown header <regoin>" },
        { "<region sample=a.wav\n",                                      "test.sfz, line 1: header without a closing '>'" },
        { "\n\nlokey=3\n",                                               "test.sfz, line 3: opcode \"lokey\" before any header" },
        { "<region> sample=a.wav\n  key=zz\n",                           "test.sfz, line 2: bad value \"zz\" for key" },
        { "<region> sample=a.wav lovel=200\n",                           "test.sfz, line 1: bad value \"200\" for lovel" },
        { "<region> sample=a.wav loop_mode=forever\n",                   "test.sfz, line 1: bad value \"forever\" for loop_mode" },
        { "<region> sample=a.wav volume=loud\n",                         "test.sfz, line 1: bad value \"loud\" for volume" },
        { "<region> lokey sample=a.wav\n",                               "test.sfz, line 1: expected opcode=value, found \"lokey\"" },
        { "<group> key=60\n<region> lovel=3\n",                          "test.sfz, line 2: region without a sample" },
        { "#include \"missing.sfz\"\n",                                  "test.sfz, line 1: cannot find" },
        { "#include \"test.sfz\"\n",                                     "test.sfz, line 1: #include of" },
        { "#include missing.sfz\n",                                      "test.sfz, line 1: #include needs a file name in double quotes" },
        { "#define KEY 60\n",                                            "test.sfz, line 1: #define needs a $name and a value" },
        { "#pragma once\n",                                              "test.sfz, line 1: unknown directive #pragma" },
        { "// nothing here\n",                                           "test.sfz: no regions" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        SfzTestInstrument instrument;
        auto result = parseText (instrument, c.text);
        EXPECT_FALSE (result.succeeded());
        // A failed parse hands out no regions, even when a valid one came before the error, as in
        // the first row.
        EXPECT_TRUE (result.regions.empty());
        EXPECT_TRUE (result.error.contains (c.expected)) << result.error;
    }
}

TEST (SfzParserTest, ErrorsInAnIncludedFileNameItsLineButQuoteNothingFromIt)
{
    struct Case { const char* privateText; const char* including; const char* expected; };
    // The row with a bad key value needs the region in front, because an opcode with no header
    // above it would fail with a different message. Text that is not opcode=value is refused even
    // without a header.
    const Case cases[] = {
        { "-----BEGIN SECRET KEY-----\n",     "",                        "private.txt, line 1: expected opcode=value" },
        { "\nsecret-token\n",                 "<region> sample=a.wav\n", "private.txt, line 2: expected opcode=value" },
        { "<secretheader>\n",                 "",                        "private.txt, line 1: unknown header" },
        { "#secretdirective\n",               "",                        "private.txt, line 1: unknown directive" },
        { "secretname=1\n",                   "",                        "private.txt, line 1: opcode before any header" },
        { "key=secretvalue\n",                "<region> sample=a.wav\n", "private.txt, line 1: bad value for key" },
        { "#include \"secretfile\"\n",        "",                        "private.txt, line 1: cannot read an #include file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.privateText);
        SfzTestInstrument instrument;
        const auto privateFile = instrument.writeText ("elsewhere/private.txt", c.privateText);
        auto result = parseText (instrument, juce::String (c.including) + "#include \"" + privateFile.getFullPathName() + "\"\n");

        EXPECT_FALSE (result.succeeded());
        // The message must start with the path of the included file, not with that of test.sfz.
        EXPECT_TRUE (result.error.startsWith (privateFile.getFullPathName() + ", line ")) << result.error;
        EXPECT_TRUE (result.error.contains (c.expected)) << result.error;
        // The check ignores case because the first row has the word in capitals. It also relies on
        // the path itself not containing the word.
        EXPECT_FALSE (result.error.containsIgnoreCase ("secret")) << result.error;
    }

    // What is ignored in such a file is listed by the opcode's name alone.
    SfzTestInstrument instrument;
    const auto privateFile = instrument.writeText ("elsewhere/private.txt", "cutoff=600\n");
    // The opcode in the included file belongs to the region opened before the #include, so the
    // current header stays in force across files.
    auto result = parseText (instrument, "<region> sample=a.wav\n#include \"" + privateFile.getFullPathName() + "\"\n");
    ASSERT_TRUE (result.succeeded()) << result.error;
    ASSERT_EQ (result.ignored.size(), 1);
    EXPECT_EQ (result.ignored[0], privateFile.getFullPathName() + ": ignored cutoff");
}

TEST (SfzParserTest, HostileInputIsRefusedWithinLimits)
{
    SfzTestInstrument instrument;

    // Every variable doubles the one before: the expansion limit stops it.
    juce::String doubling = "#define $A0 xxxxxxxxxxxxxxxx\n";

    // The first value has 16 characters, so $A39 would have 16 * 2^39, about 8.8 million million.
    // The limit has to act before such a string is built.
    for (int i = 1; i < 40; ++i)
        doubling << "#define $A" << i << " $A" << (i - 1) << "$A" << (i - 1) << "\n";

    auto result = parseText (instrument, doubling + "<region> sample=$A39\n");
    EXPECT_FALSE (result.succeeded());
    EXPECT_TRUE (result.error.contains ("too long")) << result.error;

    // A device is not a file to read.
    result = SfzParser::parseFile (juce::File ("/dev/zero"));
    // /dev/zero delivers bytes without end, so reading it to the end of the file would never
    // return.
    EXPECT_FALSE (result.succeeded());

    // Bytes that are not UTF-8, and zero bytes, are read without harm.
    const char bytes[] = "<region> sample=caf\xe9.wav key=60\0lovel=2\n";
    // The length drops the terminating zero but keeps the one inside the text, which a plain C
    // string would have taken for its end. The bytes come from memory, and x.sfz is never written.
    result = SfzParser::parseData (bytes, sizeof (bytes) - 1, instrument.root().getChildFile ("x.sfz"));
    ASSERT_TRUE (result.succeeded()) << result.error;
    // The single byte e9 is read as the letter é, whose UTF-8 form is c3 a9.
    EXPECT_EQ (result.regions[0].sample.getFileName(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav")));
    // lovel stands behind the zero byte, so this shows that reading went on past it and that the
    // byte did not spoil the value of key.
    EXPECT_EQ (result.regions[0].loVel, 2);
}
