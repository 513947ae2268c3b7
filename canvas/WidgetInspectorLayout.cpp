#include "canvas/WidgetInspector.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
    constexpr int headerHeight = 62;
    constexpr int footerHeight = 104;
    constexpr int margin = 14;
    constexpr int captionWidth = 84;
    constexpr int rowHeight = 26;
    constexpr int rowGap = 6;
    constexpr int sectionHeaderHeight = 46;
    constexpr int bodyPadding = 12;      // above and below the page
    constexpr int noteHeight = 24;       // the line under the expanded rows
}

int WidgetInspector::inheritedSectionHeight() const
{
    return expanded ? sectionHeaderHeight + numRows * (rowHeight + rowGap) + noteHeight : sectionHeaderHeight;
}

int WidgetInspector::bodyContentHeight() const
{
    return (hostedPage != nullptr ? pageHeight : 0) + 2 * bodyPadding + inheritedSectionHeight();
}

int WidgetInspector::naturalHeight() const
{
    return headerHeight + bodyContentHeight() + footerHeight;
}

int WidgetInspector::preferredHeight (int limit) const
{
    // Never less than the header, the footer and the folded section without a page.
    constexpr int smallest = headerHeight + 2 * bodyPadding + sectionHeaderHeight + footerHeight;
    return juce::jmin (naturalHeight(), juce::jmax (limit, smallest));
}

void WidgetInspector::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    closeBox = { W - 32, 15, 18, 18 };
    titleLabel.setBounds (33, 9, W - 60, 18);

    const auto header = juce::jmin (H, headerHeight);
    const auto footer = juce::jmin (H - header, footerHeight);

    // Footer: the wide button, then "Duplicate" and "Remove" side by side.
    const auto buttonWidth = W < 29 ? 0 : W - 28;
    const auto footerSpace = juce::jmax (footer - 26, 0);
    const auto firstHeight = juce::jmin (footerSpace, 34);
    const auto firstTop = H - footer + 13;
    saveAsDefaultButton.setBounds (margin, firstTop, buttonWidth, firstHeight);

    const auto gap = juce::jmin (footerSpace - firstHeight, 8);
    const auto secondHeight = juce::jmin (footerSpace - firstHeight - gap, 34);
    const auto secondTop = firstTop + firstHeight + gap;
    const auto halfWidth = (W - 36) / 2;
    const auto duplicateWidth = juce::jmin (buttonWidth, halfWidth);
    duplicateButton.setBounds (margin, secondTop, duplicateWidth, secondHeight);
    removeButton.setBounds (margin + duplicateWidth + 8, secondTop,
                            juce::jmin (buttonWidth - duplicateWidth - 8, halfWidth), secondHeight);

    viewport.setBounds (0, header, W, H - header - footer);

    const auto content = bodyContentHeight();
    const auto viewHeight = viewport.getHeight();
    const auto bodyWidth = juce::jmax (viewport.getWidth() - (content > viewHeight ? 8 : 0), 80);
    body.setSize (bodyWidth, juce::jmax (content, viewHeight));
    layoutBody();
}

void WidgetInspector::layoutBody()
{
    const auto width = body.getWidth() - 2 * margin;
    auto rest = body.getHeight() - 2 * bodyPadding;
    auto y = bodyPadding;

    const auto take = [&rest] (int wanted)
    {
        const auto height = juce::jlimit (0, juce::jmax (rest, 0), wanted);
        rest -= height;
        return height;
    };

    if (hostedPage != nullptr)
    {
        const auto height = take (pageHeight);
        hostedPage->setBounds (margin, y, width, height);
        hostedPage->resized();
        y += height;
    }

    sectionHeader = { margin, y, width, take (sectionHeaderHeight) };
    y = sectionHeader.getBottom();

    struct SectionRow
    {
        juce::Label& caption;
        juce::Component& control;
        int controlHeight;
        bool shown;
    };

    const SectionRow sectionRows[] = {
        { fontCaption, fontBox, 26, expanded },
        { glowCaption, glowControl, 24, expanded && glowRowShown },
        { amountCaption, amountSlider, 20, expanded && amountRowShown },
        { midiCaption, midiBox, 26, expanded && midiRowShown },
        { namesCaption, namesBox, 26, expanded && namesRowShown },
        { accentCaption, accentBox, 26, expanded && accentRowShown },
    };

    for (const auto& row : sectionRows)
    {
        row.caption.setVisible (row.shown);
        row.control.setVisible (row.shown);

        if (! row.shown)
            continue;

        const auto height = take (rowHeight);
        const auto captionW = juce::jmin (width, captionWidth);
        row.caption.setBounds (margin, y, captionW, height);
        row.control.setBounds (margin + captionW, y + (height - row.controlHeight) / 2, width - captionW, row.controlHeight);
        y += height;
        y += take (rowGap);
    }
}

void WidgetInspector::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    const auto panel = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f));
    g.setColour (ThemePalette::panelBackground);
    g.fillRoundedRectangle (panel, 11.0f);
    g.setColour (ThemePalette::panelBorder);
    g.drawRoundedRectangle (panel, 11.0f, 1.0f);

    g.setColour (ThemePalette::accent);
    g.fillRoundedRectangle (14.0f, juce::jmin (H, (float) headerHeight) / 2.0f - 4.5f, 9.0f, 9.0f, 2.0f);

    g.setColour (ThemePalette::iconMuted);
    g.setFont (uiMonoFont (10.0f, 500).withExtraKerningFactor (0.12f));
    g.drawText ("WIDGET OPTIONS", juce::Rectangle<int> (33, 27, getWidth() - 60, 12), juce::Justification::topLeft, true);

    const auto cross = closeBox.toFloat().reduced (4.5f);
    g.setColour (ThemePalette::textMuted);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.4f);
    g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.4f);

    if (W - 1.5f > 1.5f)
    {
        g.setColour (ThemePalette::divider);
        g.fillRect (1.5f, (float) headerHeight, W - 3.0f, 1.0f);
        g.fillRect (1.5f, H - (float) footerHeight, W - 3.0f, 1.0f);
    }
}

void WidgetInspector::mouseUp (const juce::MouseEvent& event)
{
    if (closeBox.contains (event.getPosition()) && onClose)
        onClose();
}

//==============================================================================
void WidgetInspector::Body::paint (juce::Graphics& g)
{
    const auto header = owner.sectionHeader;

    if (header.getWidth() <= 0 || header.getHeight() <= 0)
        return;

    const auto hx = (float) header.getX();
    const auto hy = (float) header.getY();

    g.setColour (ThemePalette::subtleFill);
    g.fillRect (header.withHeight (1));

    const auto cx = hx + 5.0f;
    const auto cy = hy + 21.0f;
    juce::Path chevron;

    if (owner.expanded)
    {
        chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
        chevron.lineTo (cx, cy + 2.5f);
        chevron.lineTo (cx + 4.0f, cy - 2.0f);
    }
    else
    {
        chevron.startNewSubPath (cx - 2.0f, cy - 4.0f);
        chevron.lineTo (cx + 2.5f, cy);
        chevron.lineTo (cx - 2.0f, cy + 4.0f);
    }

    g.setColour (ThemePalette::textMuted);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto textWidth = header.getWidth() - (header.getWidth() <= 16 ? 60 : 76);
    const auto textX = header.getX() + 16;

    g.setColour (ThemePalette::scrollbarThumb);
    g.setFont (uiMonoFont (10.0f, 500).withExtraKerningFactor (0.16f));
    g.drawText ("INHERITED FROM OPTIONS", juce::Rectangle<int> (textX, header.getY() + 10, textWidth, 12),
                juce::Justification::topLeft, true);

    g.setFont (uiFont (11.5f, 400));
    g.setColour (owner.numOverridden == 0 ? ThemePalette::iconMuted : ThemePalette::textSecondary);
    g.drawText (owner.summary, juce::Rectangle<int> (textX, header.getY() + 25, textWidth, 14),
                juce::Justification::topLeft, true);

    g.setColour (ThemePalette::textMuted);
    g.drawText (owner.expanded ? "Hide" : "Override",
                juce::Rectangle<int> (header.getRight() - 58, header.getY() + 16, 58, 14),
                juce::Justification::centredRight, true);

    if (owner.expanded)
    {
        g.setColour (ThemePalette::iconMuted);
        g.drawText ("Changing one of these affects this widget only.",
                    juce::Rectangle<int> (header.getX(), getHeight() - 26, getWidth() - 14, 14),
                    juce::Justification::topLeft, true);
    }
}

void WidgetInspector::Body::mouseUp (const juce::MouseEvent& event)
{
    if (owner.sectionHeader.contains (event.getPosition()))
        owner.toggleSection();
}
