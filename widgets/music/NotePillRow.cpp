/*
 * Keeps one NotePill for each text and lays them out in a row with equal widths. The setters store
 * a changed value and call resized, which works out pill width, gap and start from the row's size,
 * the font and the sizing text.
 */
#include "widgets/music/NotePillRow.h"

#include "ui/EmbeddedFonts.h"

NotePillRow::NotePillRow() = default;

NotePillRow::~NotePillRow() = default;

void NotePillRow::setPills (const std::vector<juce::String>& newTexts)
{
    if (newTexts == texts)
        return;

    texts = newTexts;

    // The pills are kept and given their new texts: a chord change every frame then neither makes
    // nor deletes components, and a pill that keeps its text and place is not painted again.
    const auto n = (int) texts.size();

    while (pills.size() > n)
        pills.removeLast();

    for (int i = 0; i < n; ++i)
    {
        // The pills spread evenly over the accent: three get 0, 0.5 and 1. A single pill takes the
        // middle, which also avoids a division by zero.
        const auto position = n > 1 ? (float) i / (float) (n - 1) : 0.5f;

        if (i < pills.size())
        {
            pills[i]->setText (texts[(size_t) i]);
            pills[i]->setPosition (position);
        }
        else
        {
            addAndMakeVisible (pills.add (std::make_unique<NotePill> (texts[(size_t) i], fontName, position)));
        }
    }

    resized();
}

void NotePillRow::setAlignment (int value)
{
    const auto clamped = juce::jlimit (0, 2, value);

    if (clamped == alignment)
        return;

    alignment = clamped;
    resized();
}

void NotePillRow::setFontName (const juce::String& name)
{
    if (name == fontName)
        return;

    fontName = name;

    for (auto* pill : pills)
        pill->setFontName (name);

    resized();
}

void NotePillRow::setSizingText (const juce::String& text)
{
    if (text == sizingText)
        return;

    sizingText = text;
    resized();
}

void NotePillRow::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto n = pills.size();

    const auto c = juce::jlimit (24, 72, juce::roundToInt ((float) h * 0.72f));
    auto gap = juce::roundToInt ((float) c * 0.2f);

    if (gap < 4)
        gap = 3;

    // This must match the text height in NotePill::paint, or the measured width would not fit the
    // drawn text.
    const auto f = juce::jlimit (9.0f, 30.0f, 0.5f * (float) h);
    auto g = c;

    // The width follows the sizing text, not the pills' own texts, so it stays steady as chords
    // change. At height 40, c is 29 and f is 20; a sizing text 40 wide gives 40 + 18 = 58.
    if (sizingText.isNotEmpty())
        g = juce::jmax (c, juce::roundToInt (exactTextWidth (NotePill::pillFont (fontName, f), sizingText))
                               + juce::roundToInt (0.9f * f));

    const auto total = n == 0 ? 0 : n * g + (n - 1) * gap;
    // Alignment 0 is left, 1 centred, 2 right. Three pills of 58 with gaps of 6 take 186, so in a
    // row of 300 they start at 0, 57 or 114.
    const auto start = alignment == 2 ? w - total : (alignment == 1 ? (w - total) / 2 : 0);

    for (int i = 0; i < n; ++i)
        pills[i]->setBounds (start + i * (g + gap), 0, g, h);
}
