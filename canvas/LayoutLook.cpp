/*
 * Carries the look of a layout, and in the standalone program its audio setup, between the
 * processor, the window behind LayoutLookTarget and the attributes of a layout's root element.
 * attachLayoutLook hooks three functions into the canvas: one writes the settings, one reads them
 * back, and one judges the saved window size. Reading changes the processor's fields first and
 * then passes them on to the shared globals, the colours and the canvas. The size check uses the
 * target's aspect ratio, so it suits the loaded layout only once that ratio has been applied.
 */
#include "canvas/LayoutLook.h"

#include "canvas/AppSettingsGlobals.h"
#include "canvas/BackdropPicture.h"
#include "canvas/WidgetCanvas.h"
#include "log/Log.h"
#include "processor/SettingValueForms.h"

namespace
{
using namespace settingforms;

// A saved size at or below these is the window's minimum-size clamp, not the user's choice.
constexpr int floorWidth = 460, floorHeight = 300;

// What such a layout opens at instead.
constexpr int openingWidth = 1100, openingHeight = 740;

// A size within this many pixels of the saved one is not worth correcting.
constexpr int sizeSlackPx = 8;

// A ratio outside this range is read as 0.0, meaning no lock.
constexpr double minAspectRatio = 0.1, maxAspectRatio = 10.0;

// The result points into parent and is null when nothing matches; it must not be deleted or kept
// longer than the parent.
const juce::XmlElement* firstChildNamedIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// The element is created inside root, which owns it. Names and value forms must stay matched with
// readAudio.
void writeAudio (const TonefoldProcessor& p, juce::XmlElement& root, bool includeInstrumentState)
{
    auto* audio = root.createNewChildElement ("Audio");
    const auto& bus = p.sourceBus;

    audio->setAttribute ("appOn", flagText (bus.isEnabled (SourceBus::appSlot)));
    audio->setAttribute ("desktopOn", flagText (bus.isEnabled (SourceBus::desktopSlot)));
    audio->setAttribute ("inputOn", flagText (bus.isEnabled (SourceBus::inputSlot)));
    audio->setAttribute ("appGain", numberText (bus.getGain (SourceBus::appSlot)));
    audio->setAttribute ("desktopGain", numberText (bus.getGain (SourceBus::desktopSlot)));
    audio->setAttribute ("inputGain", numberText (bus.getGain (SourceBus::inputSlot)));
    audio->setAttribute ("appTracks", bus.getTrackMask (SourceBus::appSlot));
    audio->setAttribute ("desktopTracks", bus.getTrackMask (SourceBus::desktopSlot));
    audio->setAttribute ("inputTracks", bus.getTrackMask (SourceBus::inputSlot));
    audio->setAttribute ("synthVolume", numberText (p.synth.masterGain));
    audio->setAttribute ("inputMono", flagText (p.inputMono));

    // addChildElement takes ownership, hence the release; a null instrument state simply adds no
    // child.
    if (includeInstrumentState)
        if (auto instrument = p.createInstrumentStateXml())
            audio->addChildElement (instrument.release());
}

// Gains, track masks and the mono flag come before the switches, so that a source turned on here
// starts with its loaded settings.
void readAudio (TonefoldProcessor& p, const juce::XmlElement& audio)
{
    auto& bus = p.sourceBus;

    // A missing gain becomes 1.0, not the current gain, whereas a missing synthVolume leaves the
    // current volume.
    bus.setGain (SourceBus::appSlot, (float) readNumber (audio, "appGain", 1.0));
    bus.setGain (SourceBus::desktopSlot, (float) readNumber (audio, "desktopGain", 1.0));
    bus.setGain (SourceBus::inputSlot, (float) readNumber (audio, "inputGain", 1.0));
    p.synth.masterGain = (float) readNumber (audio, "synthVolume", p.synth.masterGain);

    // Four record tracks: only the lowest four bits of a mask count.
    bus.setTrackMask (SourceBus::appSlot, readInt (audio, "appTracks", 1) & 0xF);
    bus.setTrackMask (SourceBus::desktopSlot, readInt (audio, "desktopTracks", 1) & 0xF);
    bus.setTrackMask (SourceBus::inputSlot, readInt (audio, "inputTracks", 1) & 0xF);
    // Runs once, after all three masks are in place.
    p.updateRecordTracks();

    // The flag lives in two places: the processor's copy is what writeAudio saves, and the input
    // tap needs the same value.
    p.inputMono = readFlag (audio, "inputMono", true);
    p.inputTap.setMono (p.inputMono);

    bus.setEnabled (SourceBus::appSlot, readFlag (audio, "appOn", true));

    // The plug-in named here reaches the host only through the restore, which loads nothing but
    // a listed entry of the scanned plug-in list.
    if (auto* instrument = firstChildNamedIgnoringCase (audio, "ExternalInstrument"))
    {
        // A copy, because audio belongs to the layout's tree and the pending state may outlive it.
        // It has to be set before the restore is called.
        p.pendingExternalInstrument = std::make_unique<juce::XmlElement> (*instrument);
        p.restoreExternalInstrument();
    }

    // Desktop capture and audio input default to off, unlike the app source, so a layout that does
    // not mention them starts neither.
    p.setDesktopCaptureEnabled (readFlag (audio, "desktopOn", false));
    p.openAudioInput (readFlag (audio, "inputOn", false));
}

// Both a missing attribute and a refused path leave the current picture in place.
void readBackdropPicturePath (TonefoldProcessor& p, const juce::XmlElement& root)
{
    if (! root.hasAttribute ("canvasBgImage"))
        return;

    const auto text = root.getStringAttribute ("canvasBgImage");

    if (! backdroppicture::isAcceptedLayoutPath (text))
    {
        logLine ("Layouts: the backdrop picture path \"" + text + "\" is not an absolute file path; it was not taken.");
        return;
    }

    p.canvasBgImage = text;
}
} // namespace

//==============================================================================
void writeLayoutLook (const TonefoldProcessor& p, LayoutLookTarget& target,
                      juce::XmlElement& root, bool includeInstrumentState)
{
    // Only the standalone program stores audio, matching the condition under which readLayoutLook
    // reads it.
    if (p.isStandalone())
        writeAudio (p, root, includeInstrumentState);

    auto* canvas = target.getLayoutCanvas();
    // Mode 3 is never written; the mode to return to takes its place. Reading limits the value to
    // 0 to 2, so a stored 3 would come back as 2.
    const auto sourceMode = target.getSourceMode() == 3 ? target.getSourceModeToReturnTo() : target.getSourceMode();

    root.setAttribute ("themeMode", p.themeMode);
    root.setAttribute ("accentColour", colourText (p.accentColour));
    root.setAttribute ("accentPaint", p.accentPaint);
    root.setAttribute ("canvasBgColour", colourText (p.canvasBgColour));
    root.setAttribute ("canvasTransparent", flagText (p.canvasTransparent));
    root.setAttribute ("canvasBgImage", p.canvasBgImage);
    root.setAttribute ("canvasBgFit", p.canvasBgFit);
    root.setAttribute ("canvasBgDim", numberText (p.canvasBgDim));
    root.setAttribute ("vizColorMap", p.vizColorMap);
    root.setAttribute ("noteFont", target.getNoteFont());
    root.setAttribute ("uiSize", target.getUiSize());
    root.setAttribute ("canvasGutter", canvas != nullptr ? canvas->getGutter() : 0);
    root.setAttribute ("sourceMode", sourceMode);
    root.setAttribute ("pluginMode", target.getPluginMode());
    root.setAttribute ("internalInstrument", p.internalInstrument.get());
    root.setAttribute ("aspectRatio", numberText (target.getAspectRatio()));
}

// For most settings the current value is the fallback, so a layout with few attributes changes
// only what it names. The gutter and the aspect ratio are exceptions: without their attributes
// they go to 0.
void readLayoutLook (TonefoldProcessor& p, LayoutLookTarget& target, const juce::XmlElement& root)
{
    p.themeMode = readInt (root, "themeMode", p.themeMode);
    p.accentColour = readColour (root, "accentColour", p.accentColour);
    p.accentPaint = readText (root, "accentPaint", p.accentPaint);
    p.canvasBgColour = readColour (root, "canvasBgColour", p.canvasBgColour);
    p.canvasTransparent = readFlag (root, "canvasTransparent", p.canvasTransparent);
    readBackdropPicturePath (p, root);
    p.canvasBgFit = juce::jlimit (0, 3, readInt (root, "canvasBgFit", p.canvasBgFit));
    // Limited on reading, so a stored 0.95 becomes 0.8.
    p.canvasBgDim = (float) juce::jlimit (0.0, 0.8, readNumber (root, "canvasBgDim", p.canvasBgDim));
    p.vizColorMap = readInt (root, "vizColorMap", p.vizColorMap);

    target.setNoteFont (readText (root, "noteFont", target.getNoteFont()));
    // Limited before use, so that the target gets a size and a scale that belong together.
    const auto uiSize = juce::jlimit (0, 2, readInt (root, "uiSize", target.getUiSize()));
    target.setUiSize (uiSize, interfaceScaleForSize (uiSize));

    if (auto* canvas = target.getLayoutCanvas())
        canvas->setGutter (readInt (root, "canvasGutter", 0));

    // Tested for presence rather than given a fallback, so presets without the attribute, such as
    // those from presetElement, do not touch the source mode. The plug-in mode below works the
    // same way.
    if (root.hasAttribute ("sourceMode"))
        target.setSourceMode (juce::jlimit (0, 2, readInt (root, "sourceMode", 0)));

    if (root.hasAttribute ("pluginMode"))
        target.setPluginMode (juce::jlimit (0, 1, readInt (root, "pluginMode", 0)));

    target.applyAspectLock (readLayoutAspectRatio (root), false);

    p.setInternalInstrument (readText (root, "internalInstrument", p.internalInstrument.get()));
    // Follows the instrument change so that the button can show the new choice.
    target.updateInstrumentButton();

    // The plug-in keeps its sources and instrument in the host's project, never in a layout.
    if (p.isStandalone())
        if (auto* audio = firstChildNamedIgnoringCase (root, "Audio"))
            readAudio (p, *audio);

    // Needs the fields read above, and comes before the colour refresh so that the refresh finds
    // the new values.
    applyAppSettingsToGlobals (p, target.getNoteFont());
    target.refreshLookAndFeelColours();

    if (auto* canvas = target.getLayoutCanvas())
        canvas->colourMap = p.vizColorMap;

    // While the window is still being built, a repaint is all that is asked for; the full refresh
    // and the source status wait for a finished window.
    if (target.isConstructionFinished())
    {
        target.refreshLookAndFeel();
        target.updateSourceStatus();
    }
    else
    {
        target.repaintWindow();
    }
}

//==============================================================================
juce::Point<int> layoutOpeningSize (int w, int h, const windowsize::Limits& limits, double r)
{
    // Sizes that are not positive, and sizes above the floor on both axes, are returned as they
    // are, without applying the limits.
    if (w <= 0 || h <= 0 || (w > floorWidth && h > floorHeight))
        return { w, h };

    const auto minW = limits.minWidth, minH = limits.minHeight;
    const auto maxW = limits.maxWidth, maxH = limits.maxHeight;

    // A limit below the minimum gives way to the minimum.
    const auto limitWidth = [&] (int v)  { return juce::jmax (minW, juce::jmin (v, maxW)); };
    const auto limitHeight = [&] (int v) { return juce::jmax (minH, juce::jmin (v, maxH)); };

    if (windowsize::isLockedRatio (r))
    {
        // With a locked ratio the saved size is ignored: the height starts at 740 within the
        // limits and the width follows. At 0.5625 that is 416 wide.
        auto height = minH > openingHeight ? minH : juce::jmin (openingHeight, maxH);
        auto width = juce::roundToInt (height * r);

        // Too narrow, so the width leads instead. With a minimum width of 460 and a ratio of
        // 0.5625, the height becomes 818, then is held within its own limits.
        if (width < minW)
        {
            width = minW;
            height = juce::roundToInt (minW / r);
            height = height < minH ? minH : juce::jmin (height, maxH);
        }

        return { juce::jmin (width, maxW), height };
    }

    // Only the axis on the floor is replaced: limits permitting, 460 x 600 opens at 1100 x 600.
    return { limitWidth (w > floorWidth ? w : openingWidth), limitHeight (h > floorHeight ? h : openingHeight) };
}

void checkLayoutSizeFloor (LayoutLookTarget& target, int w, int h)
{
    if (w > 0 && h > 0 && (w <= floorWidth || h <= floorHeight))
    {
        const auto ratio = target.getAspectRatio();
        const auto opening = layoutOpeningSize (w, h, target.getSizeLimits(), ratio);

        // One axis clearly larger is enough. Otherwise the saved size stands and nothing is
        // rewritten.
        if (opening.x > w + sizeSlackPx || opening.y > h + sizeSlackPx)
        {
            logLine ("Layout resolution " + juce::String (w) + "x" + juce::String (h)
                     + " is on the minimum-size floor (ratio " + juce::String (ratio, 4)
                     + ") -- that is a clamp, not a saved choice. Opening at " + juce::String (opening.x) + "x"
                     + juce::String (opening.y) + " and rewriting the working layout.");
            // Without saving the corrected size, the next load would meet the same floor size
            // again.
            target.scheduleLayoutSave();
            w = opening.x;
            h = opening.y;
        }
    }

    // Recorded in each case, even during construction, when the window itself is not yet resized.
    target.setWantedSize (w, h);

    if (target.isConstructionFinished())
        target.resizeHostWindow (w, h, true);
}

float interfaceScaleForSize (int uiSize)
{
    constexpr float scales[] { 0.9f, 1.0f, 1.1f };
    // The limit keeps the index inside the table: -1 gives 0.9 and 7 gives 1.1.
    return scales[juce::jlimit (0, 2, uiSize)];
}

double readLayoutAspectRatio (const juce::XmlElement& root)
{
    const auto ratio = readNumber (root, "aspectRatio", 0.0);
    // Written so that a value that is not a number fails the comparison and also gives 0.0.
    return ratio >= minAspectRatio && ratio <= maxAspectRatio ? ratio : 0.0;
}

// The callbacks hold references, so processor and target must outlive the canvas or at least its
// last use of them. Attaching again replaces the earlier callbacks.
void attachLayoutLook (WidgetCanvas& canvas, TonefoldProcessor& processor, LayoutLookTarget& target)
{
    canvas.onWriteLayoutExtras = [&processor, &target] (juce::XmlElement& root, bool includeInstrumentState)
    {
        writeLayoutLook (processor, target, root, includeInstrumentState);
    };

    canvas.onReadLayoutExtras = [&processor, &target] (const juce::XmlElement& root)
    {
        readLayoutLook (processor, target, root);
    };

    canvas.onLayoutSizeLoaded = [&target] (int width, int height)
    {
        checkLayoutSizeFloor (target, width, height);
    };
}
