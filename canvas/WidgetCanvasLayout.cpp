/*
 * Turns the canvas into an XML layout document and back. writeLayout records the grid, a window
 * size and one element per frame, then lets the owner add its own parts. readLayout goes the other
 * way: readGridAndWidgets rebuilds the grid and widgets, then the owner reads its extras and may
 * be given the stored size. Undo and redo call readGridAndWidgets directly with a document from
 * mergeCanvasPart, so they skip the owner's extras. The flag readingLayout is set throughout a
 * read.
 */
#include "canvas/WidgetCanvas.h"

#include "log/Log.h"
#include "processor/SettingValueForms.h"
#include "ui/AccentPaint.h"

#include <cmath>
#include <limits>

// Undo steps are kept in this text form, and endGesture compares two such texts to decide whether
// a drag changed anything, so the same layout must give the same text.
juce::String layoutText (const juce::XmlElement& element)
{
    return element.toString();
}

namespace
{
// Grid limits of a layout document.
constexpr int minCols = 2, maxCols = 48;
constexpr int minRows = 2, maxRows = 32;

/** A widget's edge in cells. A position stays within one grid size of the grid and a size of 0 or
    less takes the default, one beyond the grid the grid's size, so a hostile document can't make
    the pixel maths overflow. */
float readPosition (const juce::XmlElement& e, const char* key, int gridSize)
{
    // With 12 columns, a gx of 100 becomes 24 and one of -50 becomes -12. The limiting is done in
    // double, before the narrowing to float.
    const auto value = settingforms::readNumber (e, key, 0.0);
    return (float) juce::jlimit (-(double) gridSize, 2.0 * gridSize, value);
}

float readExtent (const juce::XmlElement& e, const char* key, double whenAbsent, int gridSize)
{
    // With 12 columns and a default of 2, a gw of 0 or -3 gives 2, one of 100 gives 12, and 0.5
    // stays 0.5.
    const auto value = settingforms::readNumber (e, key, whenAbsent);
    return (float) (value <= 0.0 ? whenAbsent : juce::jmin (value, (double) gridSize));
}

/** Tags compare without regard to case, as older files were written (without the framework's
    debug complaint about mixed case). */
bool isWidgetElement (const juce::XmlElement& e)
{
    return e.getTagName().equalsIgnoreCase ("Widget");
}

/** Equal within a float's rounding, relative to the larger magnitude. */
bool sameAmount (float a, float b)
{
    // The absolute test covers values next to zero, where the relative bound shrinks to nothing.
    // For 0.5 and 0.51 the difference of 0.01 is far above the bound of about 0.00000006, so they
    // count as different.
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// A glow setting in the older form, held back until all widgets are read. The pointer is not
// owning, so a record must not outlive the call that collects it.
struct OlderGlow
{
    VizWidget* widget;
    bool on;
    float amount;
};
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> WidgetCanvas::writeLayout (bool includeInstrumentState) const
{
    auto root = std::make_unique<juce::XmlElement> ("TonefoldLayout");
    root->setAttribute ("schemaVersion", 1);
    root->setAttribute ("cols", cols);
    root->setAttribute ("rows", rows);

    const auto* parent = getParentComponent();
    const auto recorded = getRecordedWindowSize != nullptr ? getRecordedWindowSize() : juce::Point<int>();

    // The size comes from the first source with both sides positive: the owner's recorded size,
    // the parent component, then the size last read from a layout. A 0 by 0 result therefore falls
    // through, and with no usable source the attributes are left out.
    if (recorded.x > 0 && recorded.y > 0)
    {
        root->setAttribute ("width", recorded.x);
        root->setAttribute ("height", recorded.y);
    }
    else if (parent != nullptr && parent->getWidth() > 0 && parent->getHeight() > 0)
    {
        root->setAttribute ("width", parent->getWidth());
        root->setAttribute ("height", parent->getHeight());
    }
    else if (lastLoadedWidth > 0 && lastLoadedHeight > 0)
    {
        root->setAttribute ("width", lastLoadedWidth);
        root->setAttribute ("height", lastLoadedHeight);
    }

    for (const auto& frame : frames)
    {
        // The elements follow the order of frames, which is also the stacking order from back to
        // front.
        const auto* widget = frame->getWidget();
        auto* e = root->createNewChildElement ("Widget");
        e->setAttribute ("type", frame->typeId);
        e->setAttribute ("gx", (double) frame->gx);
        e->setAttribute ("gy", (double) frame->gy);
        e->setAttribute ("gw", (double) frame->gw);
        e->setAttribute ("gh", (double) frame->gh);
        e->setAttribute ("font", widget->getFontName());
        e->setAttribute ("uid", widget->uid);
        e->setAttribute ("glowMode", widget->getGlowMode());
        e->setAttribute ("glowAmount", (double) widget->getGlowAmount());
        e->setAttribute ("noteNames", widget->getNoteNames());
        e->setAttribute ("accentPaint", widget->getAccentPaint());
        e->setAttribute ("midiDeviceId", widget->getMidiDeviceId());
        e->setAttribute ("midiDeviceName", widget->getMidiDeviceName());
        // Runs after the shared attributes and on the same element, so a widget setting that uses
        // one of those names would replace its value.
        widget->saveSettings (*e);
    }

    if (onWriteLayoutExtras != nullptr)
        onWriteLayoutExtras (*root, includeInstrumentState);

    return root;
}

//==============================================================================
void WidgetCanvas::readLayout (const juce::XmlElement& element, bool restoreSize)
{
    // Anything the widgets or the owner call back into while the layout is half read must not
    // write it out.
    const juce::ScopedValueSetter<bool> reading (readingLayout, true);

    readGridAndWidgets (element);

    if (onReadLayoutExtras != nullptr)
        onReadLayoutExtras (element);

    const auto w = settingforms::readInt (element, "width", 0);
    const auto h = settingforms::readInt (element, "height", 0);

    // restoreSize only decides whether the owner hears of the size; readGridAndWidgets has
    // remembered it in either case.
    if (restoreSize && w > 0 && h > 0 && onLayoutSizeLoaded != nullptr)
        onLayoutSizeLoaded (w, h);

    syncSelection();
}

void WidgetCanvas::readGridAndWidgets (const juce::XmlElement& element)
{
    // restoreStep enters here without readLayout, so the flag is set again. When nested, the
    // setter puts back the true it found, which keeps the flag set while readLayout goes on to the
    // extras.
    const juce::ScopedValueSetter<bool> reading (readingLayout, true);

    clearAll();

    // A missing count keeps the present one, and 100 columns become 48. This has to come before
    // the widgets, whose positions and sizes are limited by cols and rows.
    cols = juce::jlimit (minCols, maxCols, settingforms::readInt (element, "cols", cols));
    rows = juce::jlimit (minRows, maxRows, settingforms::readInt (element, "rows", rows));

    std::vector<OlderGlow> olderGlow;

    for (auto* e : element.getChildIterator())
    {
        if (! isWidgetElement (*e))
            continue;

        const auto font = e->getStringAttribute ("font");
        const auto gh = readExtent (*e, "gh", 1.0, rows);
        const auto gw = readExtent (*e, "gw", 2.0, cols);
        const auto gy = readPosition (*e, "gy", rows);
        const auto gx = readPosition (*e, "gx", cols);
        const auto type = e->getStringAttribute ("type");

        auto* widget = addWidget (type, gx, gy, gw, gh, font);

        if (widget == nullptr)
            continue;

        const auto uid = e->getStringAttribute ("uid");

        // Without a stored uid the widget keeps the one it already has.
        if (uid.isNotEmpty())
            widget->uid = uid;

        widget->loadSettings (*e);

        // Read after loadSettings, so an absent amount falls back to whatever the widget holds by
        // then.
        const auto amount = (float) settingforms::readNumber (*e, "glowAmount", (double) widget->getGlowAmount());

        // glowMode wins when both attributes are present. An older on/off value is only collected
        // here, because its meaning depends on the other widgets; with neither attribute setGlow
        // isn't called.
        if (e->hasAttribute ("glowMode"))
            widget->setGlow (settingforms::readInt (*e, "glowMode", widget->getGlowMode()), amount);
        else if (e->hasAttribute ("glow"))
            olderGlow.push_back ({ widget, settingforms::readFlag (*e, "glow", false), amount });

        widget->setNoteNames (settingforms::readInt (*e, "noteNames", widget->getNoteNames()));
        widget->setAccentPaint (e->getStringAttribute ("accentPaint", widget->getAccentPaint()));

        // The older pad attributes count only when the newer one is absent; a newer one that is
        // present but empty still wins. Name and id are decided separately.
        const auto deviceName = e->hasAttribute ("midiDeviceName") ? e->getStringAttribute ("midiDeviceName")
                                                                   : e->getStringAttribute ("padDeviceName");
        const auto deviceId = e->hasAttribute ("midiDeviceId") ? e->getStringAttribute ("midiDeviceId")
                                                               : e->getStringAttribute ("padDeviceId");
        widget->setMidiInput (deviceId, deviceName);
    }

    if (! olderGlow.empty())
    {
        const OlderGlow* reference = nullptr;
        auto mixed = false;

        // Only widgets that support glow are compared, each with the first of them. Two that are
        // on at 0.5 are uniform; one on and one off, or amounts of 0.5 and 0.8, are mixed.
        for (const auto& record : olderGlow)
        {
            if (! record.widget->supportsGlow())
                continue;

            if (reference == nullptr)
                reference = &record;
            else if (record.on != reference->on || ! sameAmount (record.amount, reference->amount))
                mixed = true;
        }

        juce::String outcome;

        if (mixed)
        {
            // Mixed values are written to every collected widget, including those left out of the
            // comparison. Uniform values are not applied at all, so the widgets keep the glow they
            // have.
            for (const auto& record : olderGlow)
                record.widget->setGlow (record.on ? 1 : 0, record.amount);

            outcome = "MIXED -> kept as per-widget overrides";
        }
        else
        {
            // The logged number is 1 for on, 0 for off and -1 when no collected widget supports
            // glow.
            outcome = "uniform (" + juce::String (reference != nullptr ? (reference->on ? 1 : 0) : -1)
                    + ") -> inherit the app setting";
        }

        logLine ("Glow: layout has no glowMode; " + juce::String ((int) olderGlow.size())
                 + " legacy value(s) " + outcome);
    }

    layoutFrames();
    // The widgets were just created, so they are handed the key index the canvas already holds.
    setKeyIndexAll (keyIndex);

    const auto w = settingforms::readInt (element, "width", 0);
    const auto h = settingforms::readInt (element, "height", 0);

    // A document without a full size leaves the earlier one in place, for writeLayout to fall back
    // on.
    if (w > 0 && h > 0)
    {
        lastLoadedWidth = w;
        lastLoadedHeight = h;
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> WidgetCanvas::mergeCanvasPart (const juce::XmlElement& snapshot,
                                                                 const juce::XmlElement& current)
{
    // Starts from current, so its window size and other root attributes survive. Only cols, rows
    // and the widget elements are taken from the snapshot, and a count the snapshot lacks stays as
    // in current.
    auto merged = std::make_unique<juce::XmlElement> (current.getTagName());

    for (int i = 0; i < current.getNumAttributes(); ++i)
        merged->setAttribute (current.getAttributeName (i), current.getAttributeValue (i));

    for (const auto* key : { "cols", "rows" })
        if (snapshot.hasAttribute (key))
            merged->setAttribute (key, snapshot.getStringAttribute (key));

    // Children are copied because the merged element takes ownership of what is added, while both
    // sources stay untouched.
    for (const auto* child : snapshot.getChildIterator())
        if (isWidgetElement (*child))
            merged->addChildElement (new juce::XmlElement (*child));

    for (const auto* child : current.getChildIterator())
        if (! isWidgetElement (*child))
            merged->addChildElement (new juce::XmlElement (*child));

    return merged;
}
