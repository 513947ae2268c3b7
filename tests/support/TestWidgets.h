/*
 * Stands in for real canvas widgets so that tests can see what a canvas asks of them. The factory
 * builds a recording widget for each known type id and can hand the test a plain pointer to it,
 * while the canvas gets the ownership. Calls from the canvas then land in counters, lists and a
 * shared call log, and the public fields let the test set what the widget answers. Settings travel
 * through XML, with one value that survives stripping and one that does not.
 */
#pragma once

#include "canvas/VizWidget.h"
#include "canvas/WidgetCatalogue.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <functional>
#include <memory>
#include <vector>

namespace tonefold::test
{
/** A canvas widget that records every call the canvas makes into it, keeps two settings of its
    own ("testValue", kept by save as default, and "instanceValue", stripped by it) and paints a
    labelled panel in its accent, so canvas pictures show where each widget lies. */
class RecordingTestWidget final : public VizWidget
{
public:
    explicit RecordingTestWidget (const juce::String& type) : typeId (type) {}

    // Keeps a copy of the snapshot as well as the log entry, so a test can check both the content
    // and its order among wheel moves and ticks.
    void chordChanged (const ChordSnapshot& snapshot) override
    {
        snapshots.push_back (snapshot);
        callLog.add ("chord");
    }

    void tick() override
    {
        ++ticks;
        callLog.add ("tick");
    }

    // Recorded in a list of its own and not in callLog, so its order relative to chords and ticks
    // is not known.
    void setColourMap (int index) override                        { colourMaps.push_back (index); }
    int getKeyIndexHint() const override                          { return keyHint; }
    juce::String getAnchorId() const override                     { return anchorId; }
    bool wantsHeldChord() const override                          { return wantsHeld; }
    bool alwaysHoldsChord() const override                        { return alwaysHolds; }
    void namingChanged() override                                 { ++namingCalls; }
    void fontChanged() override                                   { ++fontCalls; }
    void resized() override                                       { ++resizedCalls; }

    void setWheels (int pitchBend, int modWheel) override
    {
        wheels.push_back ({ pitchBend, modWheel });
        callLog.add ("wheels");
    }

    // Counts the call and still runs the base class's handling, which this override would
    // otherwise replace.
    void accentChanged() override
    {
        ++accentCalls;
        VizWidget::accentChanged();
    }

    void setMidiInput (const juce::String& identifier, const juce::String& name) override
    {
        ++midiInputCalls;
        setMidiInputBase (identifier, name);
    }

    void saveSettings (juce::XmlElement& element) const override
    {
        element.setAttribute ("testValue", testValue);
        element.setAttribute ("instanceValue", instanceValue);
    }

    // A missing attribute leaves the current value alone: with testValue at 7 and an element
    // holding only instanceValue, testValue stays 7. loadCalls rises either way.
    void loadSettings (const juce::XmlElement& element) override
    {
        ++loadCalls;
        testValue = element.getIntAttribute ("testValue", testValue);
        instanceValue = element.getStringAttribute ("instanceValue", instanceValue);
    }

    // Works on an element already filled by saveSettings; testValue stays in it.
    void stripInstanceSettings (juce::XmlElement& element) const override
    {
        element.removeAttribute ("instanceValue");
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (3.0f);
        g.setColour (ThemePalette::panelBackground);
        g.fillRoundedRectangle (area, 5.0f);
        // A faint tint of the accent over the panel colour, with the full accent kept for the
        // outline, so the label stays readable.
        g.setColour (accentColourAt (0.5f).withAlpha (0.12f));
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (accentColourAt (0.5f));
        g.drawRoundedRectangle (area, 5.0f, 1.0f);

        g.setColour (ThemePalette::textPrimary);
        // The text follows the widget's height within limits: a height of 40 gives 12, 20 gives 9
        // instead of 6, and 100 gives 15 instead of 30.
        g.setFont (getFont (juce::jlimit (9.0f, 15.0f, (float) getHeight() * 0.3f), 500));
        // Extra ids given to the factory may have no catalogue entry; their label is the type id
        // itself.
        const auto* entry = findWidgetCatalogueEntry (typeId);
        g.drawFittedText (entry != nullptr ? entry->displayName : typeId, getLocalBounds().reduced (6), juce::Justification::centred, 2);
    }

    // Hands over the snapshots gathered so far and leaves the list empty, so the next call returns
    // only what came since. callLog is not cleared.
    std::vector<ChordSnapshot> takeSnapshots()   { return std::exchange (snapshots, {}); }

    struct Wheels
    {
        int bend, wheel;
        // Lets tests compare the recorded wheels with expected pairs directly.
        bool operator== (const Wheels& other) const   { return bend == other.bend && wheel == other.wheel; }
    };

    const juce::String typeId;
    // The values the overrides above return; a test may change them at any time, and the canvas
    // sees the new value at its next query.
    int keyHint = -1;
    juce::String anchorId;
    bool wantsHeld = true;
    bool alwaysHolds = false;
    int testValue = 0;
    juce::String instanceValue;

    std::vector<ChordSnapshot> snapshots;
    juce::StringArray callLog;   // "chord", "wheels" and "tick" in the order they came
    std::vector<int> colourMaps;
    std::vector<Wheels> wheels;
    int ticks = 0, namingCalls = 0, fontCalls = 0, accentCalls = 0, resizedCalls = 0;
    int midiInputCalls = 0, loadCalls = 0;
};

/** A canvas factory that makes a RecordingTestWidget for every catalogue type and for the extra
    ids, nothing for anything else; every widget made lands in made (when given). */
inline std::function<std::unique_ptr<VizWidget> (const juce::String&)>
    makeTestWidgetFactory (std::vector<RecordingTestWidget*>* made = nullptr, juce::StringArray extraIds = {})
{
    // extraIds is copied into the function, but made is only pointed to, so the vector must
    // outlive every call of the factory.
    return [made, extraIds] (const juce::String& typeId) -> std::unique_ptr<VizWidget>
    {
        if (findWidgetCatalogueEntry (typeId) == nullptr && ! extraIds.contains (typeId))
            return {};

        auto widget = std::make_unique<RecordingTestWidget> (typeId);

        // The pointer is taken before ownership passes to the caller. It does not keep the widget
        // alive and is valid only as long as its owner keeps it.
        if (made != nullptr)
            made->push_back (widget.get());

        return widget;
    };
}
} // namespace tonefold::test
