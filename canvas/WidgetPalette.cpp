#include "canvas/WidgetPalette.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
// Layout in px.
constexpr int headerHeight = 45, footerHeight = 8;
constexpr int tileHeight = 46, tileGap = 7, tileLeft = 12;
constexpr int sectionTitleHeight = 16, sectionTitleGap = 4, sectionGap = 6;
constexpr int contentTop = 8, contentBottom = 6, minimumContentWidth = 120;
constexpr int scrollBarThickness = 8;

std::vector<WidgetPalette::Category> makeCategories()
{
    return {
        { "Notes & theory",
          { { "Keyboard", "keyboard" }, { "Piano Roll", "pianoRoll" }, { "Chord Name", "chordName" },
            { "Circle", "circleOfFifths" }, { "Now Playing", "notePills" }, { "Chromatic", "chromaticStrip" },
            { "Key Badge", "keyBadge" }, { "Staff", "musicStaff" }, { "Pad Grid", "padGrid" } } },
        { "Rhythm & timing",
          { { "Metronome", "metronome" }, { "Beat Bar", "beatBar" } } },
        { "Audio & metering",
          { { "Scope", "oscilloscope" }, { "Spectrum", "spectrum" }, { "Spectrogram", "spectrogram" },
            { "Waveform", "waveform" }, { "VU", "vuMeter" }, { "Loudness", "loudness" },
            { "Stereometer", "stereometer" }, { "Camera", "camera" } } },
    };
}

int tileRows (const WidgetPalette::Category& category)
{
    return ((int) category.items.size() + 1) / 2;
}
} // namespace

//==============================================================================
WidgetPalette::Tile::Tile (const juce::String& label)
    : juce::Button (label)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void WidgetPalette::Tile::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto amount = down ? 0.1f : (highlighted ? 0.05f : 0.0f);
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (ThemePalette::controlBackground.brighter (amount));
    g.fillRoundedRectangle (bounds, 7.0f);

    // The outline and label colours are fixed: they read on both themes' tile fills.
    g.setColour (juce::Colour (highlighted ? 0x24FFFFFFu : 0x17FFFFFFu));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (bounds.getHeight() - 1.0f, 0.0f), 7.0f, 1.0f);

    g.setColour (juce::Colour (0xFFC9C9D0u));
    g.setFont (uiFont (11.5f, 500));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
WidgetPalette::Content::Content (const std::vector<Category>& cats)
    : categories (&cats)
{
    for (const auto& category : cats)
    {
        for (const auto& item : category.items)
        {
            auto tile = std::make_unique<Tile> (item.label);
            tile->onClick = [this, typeId = item.typeId]
            {
                if (onPick != nullptr)
                    onPick (typeId);
            };
            addAndMakeVisible (*tile);
            tiles.push_back (std::move (tile));
        }
    }
}

void WidgetPalette::Content::paint (juce::Graphics& g)
{
    auto font = uiMonoFont (10.0f, 500);
    font.setExtraKerningFactor (0.14f);
    g.setFont (font);
    g.setColour (ThemePalette::accent);

    for (const auto& header : headers)
        g.drawText (header.title, header.bounds, juce::Justification::centredLeft, true);
}

//==============================================================================
WidgetPalette::WidgetPalette()
    : categories (makeCategories()),
      content (std::make_unique<Content> (categories))
{
    content->onPick = [this] (const juce::String& typeId)
    {
        if (onWidgetChosen != nullptr)
            onWidgetChosen (typeId);
    };

    viewport.setViewedComponent (content.get(), false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (viewport);
}

WidgetPalette::~WidgetPalette()
{
    viewport.setViewedComponent (nullptr, false);
}

int WidgetPalette::getPreferredHeight() const
{
    constexpr int perCategory = sectionTitleHeight + sectionTitleGap + sectionGap;
    constexpr int perRow = tileHeight + tileGap;

    auto height = headerHeight + contentTop;

    for (const auto& category : categories)
        height += perCategory + perRow * tileRows (category);

    return height + contentBottom + footerHeight;
}

void WidgetPalette::resized()
{
    const auto w = getWidth(), h = getHeight();

    closeBounds = { w - 30, 12, 20, 20 };

    const auto header = juce::jmin (h, headerHeight);
    const auto footer = juce::jmin (h - header, footerHeight);
    viewport.setBounds (2, header, juce::jmax (w - 4, 0), juce::jmax (h - header - footer, 0));

    const auto contentWidth = juce::jmax (viewport.getWidth() - 10, minimumContentWidth);
    const auto tileWidth = (contentWidth - 31) / 2;

    content->headers.clear();

    auto y = contentTop;
    size_t tileIndex = 0;

    for (const auto& category : categories)
    {
        content->headers.push_back ({ { 14, y, juce::jmax (contentWidth - 26, 0), sectionTitleHeight }, category.title });
        y += sectionTitleHeight + sectionTitleGap;

        for (size_t i = 0; i < category.items.size(); ++i)
        {
            const auto column = (int) (i % 2);
            const auto x = column == 0 ? tileLeft : tileLeft + tileWidth + tileGap;
            content->tiles[tileIndex++]->setBounds (x, y, tileWidth, tileHeight);

            if (column == 1 || i + 1 == category.items.size())
                y += tileHeight + tileGap;
        }

        y += sectionGap;
    }

    content->setSize (contentWidth, y + contentBottom);
    content->repaint();
}

void WidgetPalette::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (ThemePalette::panelBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 11.0f);

    g.setColour (ThemePalette::panelBorder);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 11.0f, 1.0f);

    g.setColour (ThemePalette::textPrimary);
    g.setFont (uiFont (13.0f, 600));
    g.drawText ("Add widget", juce::Rectangle<int> (14, 0, juce::jmax (getWidth() - 28, 0), juce::jmin (getHeight(), 44)),
                juce::Justification::centredLeft, true);

    g.setColour (ThemePalette::textMuted);
    g.setFont (uiFont (13.0f, 400));
    g.drawText ("X", closeBounds, juce::Justification::centred, false);

    if (getWidth() > 2)
    {
        g.setColour (juce::Colour (0x12FFFFFFu));
        g.fillRect (1, 44, getWidth() - 2, 1);
    }
}

void WidgetPalette::mouseUp (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    if (closeBounds.contains (position) && onClose != nullptr)
        onClose();
}
