// Every chord shape the recogniser can meet, checked against readings recorded in
// tests/data/theory/recognise-golden.txt.
//
// A shape is a set of 2 to 6 pitch classes over one of its members as the bass. Each line of the
// file holds one voicing of a shape and what the recogniser made of it. Only sets with exactly
// three upper pitch classes depend on which of them sounds lowest (the slash-triad test looks at
// it), so those are recorded once per lowest upper pitch class; every other shape once. Minor and
// diminished triads over their third are left to their own table in ChordNamerRecognitionTest.
//
// To rewrite the file from the recogniser as it stands:
//   TONEFOLD_SOURCE_DIR=<repository> tonefold_tests_theory --gtest_also_run_disabled_tests
//       --gtest_filter='ChordNamerGolden.DISABLED_WriteGoldenReadings'

#include "theory/ChordNamer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr int bassOctave = 48; // the canonical voicing puts its bass in the octave above C3

/** In the repository named by the test environment, else found from this source file's path as
    the compiler saw it (relative to the build folder, which a run from there resolves). */
juce::File goldenFile()
{
    const auto source = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_SOURCE_DIR", {});
    const auto data =
        source.isNotEmpty()
            ? juce::File (source).getChildFile ("tests/data")
            : juce::File::getCurrentWorkingDirectory().getChildFile (__FILE__).getParentDirectory().getSiblingFile (
                  "data");

    return data.getChildFile ("theory/recognise-golden.txt");
}

/** One voicing of a shape: the bass's pitch class first, then the upper pitch classes in the
    order they sound from low to high. Written as hexadecimal digits, such as "370" for E flat,
    G and C above it. */
struct Shape
{
    std::vector<int> pitchClasses;

    juce::String key() const
    {
        juce::String text;

        for (auto pitchClass : pitchClasses)
            text << juce::String::toHexString (pitchClass);

        return text;
    }

    static Shape fromKey (const juce::String& key)
    {
        Shape shape;

        for (auto c : key)
            shape.pitchClasses.push_back (juce::CharacterFunctions::getHexDigitValue (c));

        return shape;
    }

    int bass() const { return pitchClasses.front(); }

    /** A minor or diminished triad over its third: the bass, its third and its major sixth.
        These are named over the bass by their own table test, not by the recorded readings. */
    bool isTriadOverItsThird() const
    {
        if (pitchClasses.size() != 3)
            return false;

        std::vector<int> above;

        for (auto pitchClass : pitchClasses)
            above.push_back (pitchClassOf (pitchClass - bass()));

        std::sort (above.begin(), above.end());
        return above == std::vector<int>{0, 3, 9} || above == std::vector<int>{0, 4, 9};
    }

    size_t size() const { return pitchClasses.size(); }

    /** The upper pitch classes from the given one on, each placed at the nearest note above the
        previous, over the bass at the given note. */
    std::vector<int> closeVoicing (int bassNote) const
    {
        std::vector<int> notes{bassNote};

        for (size_t i = 1; i < pitchClasses.size(); ++i)
            notes.push_back (nextAbove (notes.back(), pitchClasses[i]));

        return notes;
    }

    /** The same order of first appearance, spread over three octaves with the bass and the top
        doubled: the reading must not change. */
    std::vector<int> spreadVoicing() const
    {
        std::vector<int> notes{bassOctave - 12 + bass(), bassOctave + bass()};

        for (size_t i = 1; i < pitchClasses.size(); ++i)
            notes.push_back (nextAbove (notes.back(), pitchClasses[i]) + (i % 2 == 0 ? 12 : 0));

        notes.push_back (notes.back() + 12);
        std::reverse (notes.begin(), notes.end()); // the recogniser takes the notes in any order
        return notes;
    }

    static int nextAbove (int note, int pitchClass) { return note + 1 + pitchClassOf (pitchClass - note - 1); }
};

/** Every shape of 2 to 6 pitch classes over every bass, in a fixed order. */
std::vector<Shape> allShapes()
{
    std::vector<Shape> shapes;

    for (unsigned set = 1; set < (1u << 12); ++set)
    {
        const auto count = __builtin_popcount (set);

        if (count < 2 || count > 6)
            continue;

        for (int bass = 0; bass < 12; ++bass)
        {
            if (((set >> bass) & 1u) == 0)
                continue;

            std::vector<int> upper;

            for (int step = 1; step < 12; ++step)
                if (const auto pitchClass = pitchClassOf (bass + step); (set >> pitchClass) & 1u)
                    upper.push_back (pitchClass);

            // Only the lowest of exactly three upper pitch classes can change the reading.
            const auto lowestChoices = upper.size() == 3 ? upper.size() : 1;

            for (size_t first = 0; first < lowestChoices; ++first)
            {
                Shape shape;
                shape.pitchClasses.push_back (bass);

                for (size_t i = 0; i < upper.size(); ++i)
                    shape.pitchClasses.push_back (upper[(first + i) % upper.size()]);

                shapes.push_back (std::move (shape));
            }
        }
    }

    return shapes;
}

unsigned bitsOf (const IntervalSet& intervals)
{
    unsigned bits = 0;

    for (auto interval : intervals)
        bits |= 1u << pitchClassOf (interval);

    return bits;
}

/** Root, quality id, intervals as a 12-bit mask, symbol, suffix and the symbols of the
    alternates after the recognised one, separated by tabs (the alternates by ";"), without
    trailing empty fields. The bass is the voicing's lowest note and is checked on its own. */
juce::String describe (const std::vector<int>& notes)
{
    const auto reading = ChordNamer::recognise (notes);
    const auto alternates = ChordNamer::alternateReadings (notes);
    juce::StringArray others;

    for (size_t i = 1; i < alternates.size(); ++i)
        others.add (alternates[i].symbol);

    return juce::StringArray{juce::String (reading.root),
                             juce::String (chordQualityId (reading.quality)),
                             juce::String::toHexString ((int)bitsOf (reading.intervals)).paddedLeft ('0', 3),
                             reading.symbol,
                             reading.suffix,
                             others.joinIntoString (";")}
        .joinIntoString ("\t")
        .trimEnd();
}

TEST (ChordNamerGolden, DISABLED_WriteGoldenReadings)
{
    juce::MemoryOutputStream text;
    text << "# Chord recogniser readings of every set of 2 to 6 pitch classes over every bass.\n"
         << "# Written by ChordNamerGolden.DISABLED_WriteGoldenReadings in tests/theory. Fields, by tabs:\n"
         << "# voicing: the bass pitch class, then the upper ones from low to high, as hex digits; the bass\n"
         << "#   note is " << bassOctave << " + its pitch class, each upper one the nearest note above the previous\n"
         << "# root, quality id, intervals (12-bit mask, hex), symbol, suffix,\n"
         << "# the alternates after the recognised one (symbols joined by ';')\n";

    for (const auto& shape : allShapes())
        text << shape.key() << "\t" << describe (shape.closeVoicing (bassOctave + shape.bass())) << "\n";

    const auto file = goldenFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text.toString(), false, false, "\n"));
}

struct GoldenLine
{
    Shape shape;
    juce::String expected;
};

std::vector<GoldenLine> readGoldenLines()
{
    juce::StringArray lines;
    lines.addLines (goldenFile().loadFileAsString());
    std::vector<GoldenLine> golden;

    for (const auto& line : lines)
    {
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        const auto tab = line.indexOfChar ('\t');
        golden.push_back ({Shape::fromKey (line.substring (0, tab)), line.substring (tab + 1).trimEnd()});
    }

    return golden;
}

TEST (ChordNamerGolden, EveryShapeReadsAsRecorded)
{
    const auto golden = readGoldenLines();
    ASSERT_EQ (golden.size(), allShapes().size())
        << goldenFile().getFullPathName() << " (set TONEFOLD_SOURCE_DIR to the repository)";

    int mismatches = 0, triadsOverTheirThird = 0;

    for (const auto& [shape, expected] : golden)
    {
        if (shape.isTriadOverItsThird())
        {
            ++triadsOverTheirThird;
            continue;
        }

        std::vector<std::vector<int>> voicings{shape.closeVoicing (bassOctave + shape.bass()), shape.spreadVoicing()};

        // Without exactly three upper pitch classes their order does not matter either.
        if (shape.size() != 4)
        {
            auto rotated = shape;
            std::rotate (rotated.pitchClasses.begin() + 1, rotated.pitchClasses.begin() + 2,
                         rotated.pitchClasses.end());
            voicings.push_back (rotated.closeVoicing (bassOctave + 12 + shape.bass()));
        }

        for (const auto& notes : voicings)
        {
            const auto actual = describe (notes);

            if (actual != expected && ++mismatches <= 20)
                ADD_FAILURE() << shape.key() << " as " << ::testing::PrintToString (notes)
                              << "\n  recorded: " << expected << "\n  now:      " << actual;

            const auto reading = ChordNamer::recognise (notes);
            EXPECT_EQ (reading.bass, *std::min_element (notes.begin(), notes.end()));
            const auto alternates = ChordNamer::alternateReadings (notes);
            ASSERT_FALSE (alternates.empty());
            EXPECT_EQ (alternates.front(), reading) << "the recognised reading leads";
        }
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (triadsOverTheirThird, 2 * 12) << "minor and diminished over each bass";
}
} // namespace
