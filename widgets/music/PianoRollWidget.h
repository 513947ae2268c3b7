#pragma once

#include "canvas/VizWidget.h"
#include "instruments/MidiFilePlayer.h"

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class DirectPixelTarget;
class KeyboardWidget;
class PianoRollTiles;

/** The canvas widget "pianoRoll": notes as bars on key lanes. In live mode every sounding note
    grows a bar from the "now" line and scrolls away once released; in falling mode the notes of
    the MIDI file player's file approach the now line and reach it as they sound. The lanes are
    the roll's own, over its own note range, or those of a keyboard widget it is attached to.

    Times are on a monotonic clock in seconds (injected, so tests can drive it). Message thread
    only; the player's fields are read without locks and may be one audio block stale. */
class PianoRollWidget final : public VizWidget
{
public:
    /** One live note of the trail. */
    struct TrailNote
    {
        int note = 0;
        double startTime = 0.0;   // clock seconds when the note began
        double endTime = 0.0;     // clock seconds when it ended; startTime while held
        bool held = false;
    };

    /** One bar collected during a paint, in the widget's pixels. */
    struct NoteBar
    {
        float x = 0.0f, y = 0.0f, width = 0.0f, length = 0.0f;  // length is the extent along time
        float corner = 0.0f;
        juce::uint32 colour = 0;                                 // ARGB
        bool active = false;                                     // sounding at the now line
        bool black = false;
        int fadeBucket = 15;                                     // 0..15
    };

    /** How the glow of a bar group is layered for a glow radius. */
    struct GlowLayers
    {
        int count = 0;            // translucent layers, 3..10
        float layerAlpha = 0.0f;  // fraction of the bar's alpha each layer is drawn at
    };

    /** A bar emitter: note, near and far distances from the now line in pixels, and whether the
        note sounds at the now line. */
    using Emit = std::function<void (int note, float nearDistance, float farDistance, bool active)>;

    /** player may be null; clock gives monotonic seconds (the high-resolution counter when empty). */
    explicit PianoRollWidget (MidiFilePlayer* player, std::function<double()> clock = {});
    ~PianoRollWidget() override;

    //==============================================================================
    void paint (juce::Graphics&) override;

    void chordChanged (const ChordSnapshot& snapshot) override;
    void tick() override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    void stripInstanceSettings (juce::XmlElement& widgetElement) const override;
    juce::String getAnchorId() const override;
    bool acceptsMidiInput() const override;
    bool wantsHeldChord() const override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    //==============================================================================
    /** low is clamped to 0..126; a high below low + 1 becomes low + 1, else at most 127. */
    void setRange (int low, int high);

    /** 0 live trail, 1 falling notes (clamped). Always clears the trail and the shown position. */
    void setRollMode (int mode);
    void setTrailDirection (int direction);
    void setFallDirection (int direction);

    /** Seconds across the widget, 0.25..10; a value that is not finite keeps the current one. */
    void setRollSpeed (float seconds);
    void setFade (bool on);

    /** -1 automatic, 0 rainbow by fifths, 1 accent along the range, 2..7 colour maps (clamped). */
    void setColourMode (int mode);
    void setBlackDarker (bool on);
    void setBorder (bool on);

    /** 0..1 of half a key width; a value that is not finite keeps the current one. */
    void setCorner (float fraction);
    void setShowBackground (bool on);
    void setShowGuides (bool on);

    /** The uid of the keyboard widget to follow; empty detaches. */
    void setAnchor (const juce::String& keyboardUid);

    //==============================================================================
    /** The attached keyboard when it exists, is a keyboard widget in the roll's own top-level
        window and has a width; else null. */
    KeyboardWidget* findAnchorKeyboard() const;

    /** A note's lane (x0, x1) in the roll's pixels, on the keyboard's keys when anchor is set,
        else on the roll's own lanes; (0, 0) when the note has none. */
    std::pair<float, float> laneSpan (int note, const KeyboardWidget* anchor) const;

    /** The fingerprint of the attached keyboard's geometry; 0 without a keyboard. */
    juce::uint64 computeAnchorFingerprint (const KeyboardWidget* keyboard) const;

    /** The player's position smoothed between audio blocks, in seconds of the file. */
    double smoothedPlayerPosition();

    void pruneTrail (double now);

    /** Emits every visible file note of [from, to) shifted by offset seconds. Uses the player
        values taken by the last collectFalling (or beginFallingFrame). */
    void drawSpans (double offset, double from, double to, const Emit& emit);

    /** Reads the player's list, masks and tempo once for a draw; false when nothing can be drawn
        (no player, no file or no notes). */
    bool beginFallingFrame();

    /** The falling notes of one draw, handed to emit (the loop copy included). */
    void collectFalling (const Emit& emit);

    /** The live trail of one draw, handed to emit. */
    void collectTrail (const Emit& emit);

    /** The bars a paint at the current size would draw, in collection order. */
    const std::vector<NoteBar>& collectBars();

    /** A note's bar colour before the black-key darkening and the fade. */
    juce::Colour noteColour (int note, const KeyboardWidget* keyboard) const;

    static GlowLayers glowLayersFor (float radius);
    static juce::Path barPath (const NoteBar& bar, bool nowAtTop);

    /** The bar's 1-pixel outline centred on its edge, as a fillable shape. */
    static juce::Path borderPath (const NoteBar& bar, bool nowAtTop);
    static juce::Colour borderColourFor (const NoteBar& bar);

    /** The lowest notes the settings page offers for the current number of keys, ascending. */
    std::vector<int> startCandidates() const;
    juce::StringArray startNames (const std::vector<int>& candidates) const;

    //==============================================================================
    MidiFilePlayer* getPlayer() const noexcept                  { return player; }
    int getRollMode() const noexcept                            { return rollMode; }
    int getFallDirection() const noexcept                       { return rollFallDir; }
    int getTrailDirection() const noexcept                      { return rollDir; }
    float getRollSpeed() const noexcept                         { return rollSpeed; }
    bool getFade() const noexcept                               { return rollFade; }
    int getColourMode() const noexcept                          { return rollColor; }
    bool getBlackDarker() const noexcept                        { return rollBlackDark; }
    bool getBorder() const noexcept                             { return rollBorder; }
    float getCorner() const noexcept                            { return rollCorner; }
    bool getShowBackground() const noexcept                     { return showFlags[0]; }
    bool getShowGuides() const noexcept                         { return showFlags[1]; }
    int getLow() const noexcept                                 { return rollLow; }
    int getHigh() const noexcept                                { return rollHigh; }
    const juce::String& getAnchor() const noexcept              { return rollAnchor; }
    const std::vector<TrailNote>& getTrail() const noexcept     { return trail; }
    juce::uint64 getAnchorFingerprint() const noexcept          { return anchorFingerprint; }
    double getLastShownPosition() const noexcept                { return lastShownPosition; }

    /** Whether the current paint puts the now line at the top. */
    /** How many pictures of bars, glows and the panel have been made so far (not reused). */
    int getPictureCount() const noexcept;

    bool isNowAtTop() const noexcept;

    static constexpr int maxTrailNotes = 512;
    static constexpr double lookBackSeconds = 20.0;
    static constexpr int maxGlowExclusions = 24;

private:
    /** How a keyboard widget's coordinates map onto the roll's: x' = scale x + offset. */
    struct Attachment
    {
        float scale = 1.0f;
        float offset = 0.0f;
    };

    /** What every paint computes first. */
    struct PaintContext
    {
        const KeyboardWidget* keyboard = nullptr;
        Attachment attachment;
        int lo = 36, hi = 96;
        float keyWidth = 4.0f;          // the reference key width K
        bool nowAtTop = true;
        float nowY = 0.0f;
        float height1 = 1.0f;           // max (H, 1)
        float pixelsPerSecond = 1.0f;
    };

    /** The player's values of one falling-notes draw, each read once. */
    struct PlayerFrame
    {
        std::shared_ptr<const std::vector<MidiFilePlayer::NoteSpan>> spans;
        juce::uint32 muteMask = 0, soloMask = 0;
        bool muteDrums = false;
        double tempoScale = 1.0;        // at least 0.000001
    };

    double now() const;
    Attachment attachmentFor (const KeyboardWidget& keyboard) const;
    std::pair<float, float> laneSpan (int note, const KeyboardWidget* anchor, Attachment attachment) const;
    void makePaintContext();
    void emitBar (int note, float nearDistance, float farDistance, bool active);
    void paintGlow (juce::Graphics&, const DirectPixelTarget&, float radius);
    void paintBars (juce::Graphics&, const DirectPixelTarget&);
    void paintHint (juce::Graphics&);

    MidiFilePlayer* player = nullptr;
    int rollMode = 0;
    int rollFallDir = 0;
    double anchorPosition = 0.0;
    double anchorTime = 0.0;
    double lastReportedPosition = 0.0;
    double lastShownPosition = 0.0;
    int lastChangeCount = 0;
    std::vector<TrailNote> trail;
    juce::String rollAnchor;
    int rollLow = 36;
    int rollHigh = 96;
    int rollDir = 0;
    float rollSpeed = 3.0f;
    bool rollFade = false;
    int rollColor = -1;
    bool rollBlackDark = true;
    bool rollBorder = true;
    float rollCorner = 0.35f;
    bool showFlags[2] { true, true };     // background panel, guides (the page's switches write them)
    juce::uint64 anchorFingerprint = 0;
    int lastJumpCount = 0;

    std::function<double()> clock;
    PaintContext context;
    PlayerFrame frame;
    std::vector<NoteBar> bars;              // reused by every paint
    std::vector<size_t> glowOrder;          // reused by every glow pass
    std::vector<size_t> glowGroup;
    std::vector<juce::Rectangle<int>> glowExclusions;
    std::unique_ptr<PianoRollTiles> tiles;  // pictures kept between paints

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollWidget)
};
