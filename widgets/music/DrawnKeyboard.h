#pragma once

#include "ui/glow/CachedShadow.h"
#include "ui/glow/GlowPainter.h"
#include "widgets/music/KeyboardRules.h"
#include "widgets/music/KeyboardStyle.h"

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class PixelAnchor;

/** The drawn piano keyboard of the keyboard widget. It keeps the framework keyboard's key layout,
    mouse playing (note-on on MIDI channel 1 of the shared state) and note tracking, and draws the
    keys itself in one of the keyboard styles: lit keys coloured by a per-note rule, faded while
    only sustained or held, hover marks, black-key shadows, key edges, octave labels, glow, the
    pitch bend and text labels on the keys. It can be told to show a note list instead of the
    keyboard state. It maps no computer keys: the window's typing keyboard plays those. Message thread only; the state it reads is written elsewhere under the
    framework's own lock. */
class DrawnKeyboard : public juce::MidiKeyboardComponent
{
public:
    /** The colour and fade of a lit note as last drawn. */
    struct NoteLook
    {
        juce::uint32 colour = 0;
        bool faded = false;

        bool operator== (const NoteLook&) const = default;
    };

    explicit DrawnKeyboard (juce::MidiKeyboardState& stateToUse);
    ~DrawnKeyboard() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::Range<float> getKeyPosition (int midiNoteNumber, float widthOfKey) const override;
    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;
    juce::String getWhiteNoteText (int midiNoteNumber) override;

    /** The framework keyboard's 50 ms timer: only refreshSnapshot. */
    void timerCallback() override;

    //==============================================================================
    void setStyle (const KeyboardStyle& newStyle);
    void setKeyEdge (float amount);
    void setFontName (const juce::String& family);
    void setLabelSizingText (const juce::String& text);
    void setKeyLabels (const std::map<int, juce::String>& labels);
    void setPressedNotes (const std::vector<int>& notes);
    /** Shows exactly these notes as down instead of the keyboard state. */
    void setDisplayNotes (const std::vector<int>& notes);
    void clearDisplayNotes();
    void setKeyColourMode (int mode);
    void clearGlowCaches();
    /** Signed semitones. */
    void setBend (float semitones);
    /** 0 glide, 1 shift. */
    void setBendMode (int mode);
    void setShowOctaveLabels (bool show);
    void setFadeSustained (bool fade);
    void setFadeAll (bool fade);
    void setNaming (int namingStyle, int keyIndex);

    /** The colour rule of a note (alpha included); the piano roll colours its notes with it. */
    juce::Colour noteColour (int note) const;

    /** Rebuilds the lit set and repaints when anything visible in it (or the hover) changed. */
    void refreshSnapshot();

    /** Off (the default), the keyboard's own timers call refreshSnapshot; on, they do not and its
        owner calls it once a frame, so that a changed key repaints with the frame, not between. */
    void setRefreshedByOwner (bool byOwner);

    //==============================================================================
    const KeyboardStyle& getStyle() const noexcept                      { return style; }
    int getKeyColourMode() const noexcept                               { return keyColourMode; }
    float getKeyEdge() const noexcept                                   { return keyEdge; }
    float getBend() const noexcept                                      { return bend; }
    int getBendMode() const noexcept                                    { return bendMode; }
    int getBendShift() const noexcept;
    bool isDisplayOverride() const noexcept                             { return displayOverride; }
    const std::vector<int>& getDisplayNotes() const noexcept            { return displayNotes; }
    const std::vector<int>& getPressedNotes() const noexcept            { return pressedNotes; }
    bool isFadeAll() const noexcept                                     { return fadeAll; }
    bool isFadeSustained() const noexcept                               { return fadeSustained; }
    bool getShowOctaveLabels() const noexcept                           { return showOctaveLabels; }
    const std::map<int, juce::String>& getKeyLabels() const noexcept    { return keyLabels; }
    const juce::String& getLabelSizingText() const noexcept             { return labelSizingText; }
    const juce::String& getFontName() const noexcept                    { return fontName; }
    int getHoverNote() const noexcept                                   { return hoverNote; }
    const std::map<int, NoteLook>& getSnapshot() const noexcept         { return snapshot; }
    size_t getWhiteGlowCacheSize() const noexcept                       { return whiteGlowCache.size(); }
    size_t getBlackGlowCacheSize() const noexcept                       { return blackGlowCache.size(); }
    size_t getBendGlowCacheSize() const noexcept                        { return bendGlowCache.size(); }
    const std::map<juce::uint64, std::unique_ptr<GlowPainter>>& getWhiteGlowCache() const noexcept { return whiteGlowCache; }
    const std::map<juce::uint64, std::unique_ptr<GlowPainter>>& getBlackGlowCache() const noexcept { return blackGlowCache; }

    /** Whether the note shows as down, before any shift: the display list while it overrides,
        else the keyboard state on any channel. */
    bool isShownDown (int note) const;

    /** Whether the key is drawn down: the note a shift moved onto it is shown. */
    bool isDrawnDown (int note) const                                   { return isShownDown (note - getBendShift()); }
    bool isFaded (int note) const;
    juce::Colour keyColour (int note) const;
    juce::Colour fadeColour (juce::Colour colour, int note) const;

    KeyboardRules::KeyShape keyShapeRects (int note, float inset) const;
    juce::Path keyShapePath (int note) const;

    /** The font of every key text: the keyboard's family, else the application's widget font,
        else the embedded sans Medium. */
    juce::Font fontFor (float size) const;

    /** The colour the on-key labels are drawn in. */
    juce::Colour labelColour() const;

    /** The size labels are drawn at, and whether black keys get labels; 0 when none fit. */
    struct LabelSizing
    {
        float size = 0.0f;
        bool blackLabels = false;
    };

    LabelSizing labelSizing() const;

    using LitSet = std::map<int, NoteLook>;

    /** Every note of the range that is drawn down, with its colour and fade. */
    LitSet buildLitSet() const;

private:
    /** The animation timer: a separate 16 ms tick besides the framework keyboard's own timer. */
    class Tick final : public juce::Timer
    {
    public:
        std::function<void()> onTick;

        void timerCallback() override
        {
            if (onTick != nullptr)
                onTick();
        }
    };

    /** What the unlit keys' cached pictures depend on; a change draws them again. */
    struct KeyPictureKey
    {
        int width = 0, height = 0;
        float keyWidth = 0.0f;
        int rangeStart = 0, rangeEnd = 0;
        juce::uint32 whiteTop = 0, whiteBottom = 0, blackTop = 0, blackBottom = 0, gap = 0, shadow = 0;
        float keyGap = 0.0f, whiteCorner = 0.0f, blackCorner = 0.0f;
        int theme = 0;
        juce::uint64 scaleAndPhase = 0;

        bool operator== (const KeyPictureKey&) const = default;
    };

    /** A black key's picture: its size and where it falls among the pixels. */
    struct BlackKeyPictureKey
    {
        float width = 0.0f, height = 0.0f;
        juce::uint64 scaleAndPhase = 0;

        bool operator< (const BlackKeyPictureKey& other) const noexcept
        {
            return std::tie (width, height, scaleAndPhase) < std::tie (other.width, other.height, other.scaleAndPhase);
        }
    };

    void updateKeyPictures (const PixelAnchor&);
    const juce::Image& blackKeyPicture (juce::Rectangle<float> area, const PixelAnchor&);
    void drawWhiteKeyBody (juce::Graphics&, juce::Rectangle<float> area, float inset) const;
    void paintWhiteKeys (juce::Graphics&);
    bool isGlowOn() const;
    bool isLitOnly() const noexcept        { return style.litKeysOnly == 1; }
    bool inRange (int note) const noexcept { return note >= getRangeStart() && note <= getRangeEnd(); }
    void updateHover (const juce::MouseEvent&);
    void repaintKey (int note);
    void drawBlackKeyBody (juce::Graphics&, int note, juce::Rectangle<float> area, bool down, bool hovered);
    void drawBlackKeyPass (juce::Graphics&);
    void drawKeyEdges (juce::Graphics&);
    void paintKeys (juce::Graphics&);

    // Overlays, drawn after the keys.
    void drawGlowLayer (juce::Graphics&, const LitSet&, bool blackLayer, std::map<juce::uint64, std::unique_ptr<GlowPainter>>& cache);
    void drawBend (juce::Graphics&);
    void drawKeyLabels (juce::Graphics&);

    KeyboardStyle style;
    int keyColourMode = -1;
    juce::MidiKeyboardState& keyboardState;
    std::vector<int> displayNotes;
    bool displayOverride = false;
    bool showOctaveLabels = true;
    float keyEdge = 0.0f;
    bool fadeSustained = false;
    std::vector<int> pressedNotes;
    bool fadeAll = false;
    int namingStyle = 0;
    int keyIndex = 0;
    std::map<int, juce::String> keyLabels;
    juce::String labelSizingText;
    juce::String fontName;
    float bend = 0.0f;
    int bendMode = 0;
    int hoverNote = -1;
    std::map<juce::uint64, std::unique_ptr<GlowPainter>> whiteGlowCache, blackGlowCache;

    // The keys each kept painter glowed last, and the painters of the last few chords before, so
    // that chords played in turn find their glow image drawn already instead of blurring again.
    struct SpareGlow
    {
        bool blackLayer = false;
        juce::uint64 group = 0, keys = 0;
        std::unique_ptr<GlowPainter> painter;
    };

    std::map<juce::uint64, juce::uint64> whiteGlowKeys, blackGlowKeys;
    std::vector<SpareGlow> spareGlows;
    GlowPainter& glowPainterFor (bool blackLayer, juce::uint64 group, juce::uint64 keys,
                                 std::map<juce::uint64, std::unique_ptr<GlowPainter>>& cache);
    /** Keeps a painter among the few spares, the oldest spare making room. */
    void keepAsSpare (bool blackLayer, juce::uint64 group, juce::uint64 keys, std::unique_ptr<GlowPainter> painter);
    /** Moves the painters of groups that glow no more into the spares: the layer's map holds
        the groups of the lit keys only, however many colours were lit before. */
    void retireGlowsNotIn (bool blackLayer, const std::map<juce::uint64, juce::Path>& groups,
                           std::map<juce::uint64, std::unique_ptr<GlowPainter>>& cache);
    std::map<juce::uint32, std::unique_ptr<GlowPainter>> bendGlowCache;
    std::map<int, NoteLook> snapshot;
    int snapshotHover = -1;
    Tick tick;
    bool refreshedByOwner = false;

    // The unlit keys drawn once in physical pixels where they fall among them: the background
    // with every white key, and each black key. Lit and hovered keys are drawn over them each
    // time.
    KeyPictureKey keyPictureKey;
    juce::Image whiteKeysPicture;
    std::map<BlackKeyPictureKey, juce::Image> blackKeyPictures;
    bool whiteBodiesDrawn = false;   // while painting from the picture
    mutable FrameworkRules::VerticalGradient whiteBodyRows;   // the white keys' gradient, row by row
    // The black keys' shadow for each of the last few sets of lit black keys (a lit key casts
    // none), newest last: chords played in turn find their shadow blurred and tinted already.
    struct BlackKeyShadow
    {
        juce::uint64 litKeys = 0;
        std::unique_ptr<CachedShadow> shadow;
    };

    std::vector<BlackKeyShadow> blackKeyShadows;
    CachedShadow& blackKeyShadowFor (juce::uint64 litKeys);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawnKeyboard)
};
