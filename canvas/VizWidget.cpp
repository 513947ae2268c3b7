/*
 * Keeps the style a widget can set for itself (font, glow, note names, accent), its key index and
 * its MIDI input device, and gives its hooks their default behaviour. The style, key and device
 * setters return early when nothing changes; otherwise they store the new value before calling a
 * hook or repainting, so a hook sees the new state. The getEffective methods choose between the
 * widget's own value and the app-wide one at each call. The style travels through XML by
 * writeStyleAttributes and applyStyleAttributes, and loading uses the same setters.
 */
#include "canvas/VizWidget.h"

#include "processor/SettingValueForms.h"
#include "theory/KeyInfo.h"
#include "theory/NoteNames.h"
#include "ui/ApproxEqual.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <cmath>

namespace
{
    /** What an accent text that cannot be read falls back to. */
    AccentPaint fallbackAccent()
    {
        return {};
    }
}

VizWidget::VizWidget()
    : midiInput (WidgetMidiSource::create())
{
}

VizWidget::~VizWidget() = default;

//==============================================================================
void VizWidget::chordChanged (const ChordSnapshot&) {}
void VizWidget::tick() {}
void VizWidget::setColourMap (int) {}
int VizWidget::getKeyIndexHint() const               { return -1; }
void VizWidget::saveSettings (juce::XmlElement&) const {}
void VizWidget::loadSettings (const juce::XmlElement&) {}
void VizWidget::stripInstanceSettings (juce::XmlElement&) const {}
juce::String VizWidget::getAnchorId() const          { return {}; }
bool VizWidget::acceptsMidiInput() const             { return false; }
bool VizWidget::wantsHeldChord() const               { return true; }
bool VizWidget::alwaysHoldsChord() const             { return false; }
bool VizWidget::supportsGlow() const                 { return true; }

void VizWidget::setMidiInput (const juce::String& identifier, const juce::String& name)
{
    setMidiInputBase (identifier, name);
}

void VizWidget::setWheels (int, int) {}

std::unique_ptr<juce::Component> VizWidget::createSettingsPanel (std::function<void()> onChanged)
{
    return createSettingsPanelBase (std::move (onChanged));
}

bool VizWidget::supportsNoteNames() const            { return false; }

// setAccentPaint leaves the repaint to this hook, unlike the setters for font, naming and key, so
// a replacement has to repaint too.
void VizWidget::accentChanged()
{
    repaint();
}

bool VizWidget::supportsAccent() const               { return true; }
void VizWidget::namingChanged() {}
void VizWidget::fontChanged() {}

//==============================================================================
void VizWidget::setFontName (const juce::String& name)
{
    if (name == fontName)
        return;

    fontName = name;
    fontChanged();
    repaint();
}

// Mode -1 follows the app, 0 is off and 1 is on. setGlow (5, 3.0f) stores mode 1 and amount 2.
void VizWidget::setGlow (int mode, float amount)
{
    const auto newMode = juce::jlimit (-1, 1, mode);

    // jlimit lets NaN through, so an amount that is not a number (or infinite) keeps the current one.
    const auto newAmount = std::isfinite (amount) ? juce::jlimit (0.0f, 2.0f, amount) : glowAmount;

    if (newMode == glowMode && approxEqual (newAmount, glowAmount))
        return;

    glowMode = newMode;
    glowAmount = newAmount;
    repaint();
}

void VizWidget::setNoteNames (int style)
{
    const auto newStyle = juce::jlimit (-1, 2, style);

    if (newStyle == noteNames)
        return;

    noteNames = newStyle;
    namingChanged();
    repaint();
}

void VizWidget::setAccentPaint (const juce::String& text)
{
    if (text == accentPaint)
        return;

    accentPaint = text;
    // Parsed once here and before the hook runs, so getEffectiveAccentPaint can return a reference
    // without parsing. The text is kept as well, because it is what gets saved and an empty one
    // means the app's accent.
    parsedAccent = parseAccentPaint (text, fallbackAccent());
    accentChanged();
}

void VizWidget::setKeyIndex (int index)
{
    const auto count = (int) keyList().size();
    // An empty list needs its own case, since count - 1 would give -1. With 12 keys, 20 becomes 11
    // and -3 becomes 0.
    const auto newIndex = (count == 0 || index < 0) ? 0 : juce::jmin (index, count - 1);

    if (newIndex == keyIndex)
        return;

    keyIndex = newIndex;
    namingChanged();
    repaint();
}

// Runs the hook without comparing anything, for when the app-wide naming changes while this
// widget's own noteNames stays -1.
void VizWidget::refreshNaming()
{
    namingChanged();
    repaint();
}

juce::Font VizWidget::getFont (float height, int weight) const
{
    if (fontName.isNotEmpty())
        return fontForFamily (fontName, height, weight);

    return widgetFont (height, weight);
}

// Writes the widget's own values, including -1 and an empty text, not the effective ones, so a
// reloaded widget goes on following the app.
void VizWidget::writeStyleAttributes (juce::XmlElement& element) const
{
    element.setAttribute ("font", fontName);
    element.setAttribute ("glowMode", glowMode);
    element.setAttribute ("glowAmount", (double) glowAmount);
    element.setAttribute ("noteNames", noteNames);
    element.setAttribute ("accentPaint", accentPaint);
}

void VizWidget::applyStyleAttributes (const juce::XmlElement& element)
{
    if (element.hasAttribute ("font"))
        setFontName (element.getStringAttribute ("font"));

    // glowAmount is read only together with glowMode; if it is absent, the current amount stays.
    if (element.hasAttribute ("glowMode"))
        setGlow (settingforms::readInt (element, "glowMode", glowMode),
                 (float) settingforms::readNumber (element, "glowAmount", (double) glowAmount));

    if (element.hasAttribute ("noteNames"))
        setNoteNames (settingforms::readInt (element, "noteNames", noteNames));

    if (element.hasAttribute ("accentPaint"))
        setAccentPaint (element.getStringAttribute ("accentPaint"));
}

int VizWidget::getEffectiveNoteNames() const
{
    return noteNames >= 0 ? noteNames : getAppNoteNaming();
}

const AccentPaint& VizWidget::getEffectiveAccentPaint() const
{
    return accentPaint.isNotEmpty() ? parsedAccent : getAppAccentPaint();
}

bool VizWidget::isEffectiveGlowOn() const
{
    return glowMode < 0 ? appGlowEnabled : glowMode == 1;
}

float VizWidget::getEffectiveGlowAmount() const
{
    return glowMode < 0 ? appGlowAmount : glowAmount;
}

//==============================================================================
void VizWidget::setMidiInputBase (const juce::String& identifier, const juce::String& name)
{
    // Both parts are compared, so a new name for the same identifier still reaches the input.
    if (identifier == midiDeviceId && name == midiDeviceName)
        return;

    midiDeviceId = identifier;
    midiDeviceName = name;
    midiInput->setDevice (identifier, name);

    // One behind the input's counter, so the next poll rebuilds the notes; the counter wraps.
    lastMidiCounter = (int) ((juce::uint32) midiInput->getChangeCounter() - 1u);
    repaint();
}

// Returns null, meaning no settings panel, and drops the callback.
std::unique_ptr<juce::Component> VizWidget::createSettingsPanelBase (std::function<void()>)
{
    return {};
}

void VizWidget::setClock (std::function<double()> clockToUse)
{
    clock = std::move (clockToUse);
}
