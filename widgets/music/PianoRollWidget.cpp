/*
 * Works out which notes the roll shows and where they lie, as distances from the now line and
 * lanes across it. Live snapshots go through chordChanged into the trail, which collectTrail turns
 * into distances; in falling mode collectFalling takes the player's values once, smooths its
 * position and has drawSpans do the same for the file's notes. Both hand their results to an
 * emitter, while laneSpan gives the extent across, on the roll's own lanes or an attached
 * keyboard's keys. The tick method prunes the trail and compares the player and keyboard with the
 * values last stored, so a still picture asks for no repaint.
 */
#include "widgets/music/PianoRollWidget.h"

#include "canvas/CanvasHost.h"
#include "widgets/music/PianoRollTiles.h"
#include "widgets/music/KeyboardRules.h"
#include "widgets/music/KeyboardWidget.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Lane starts of the pitch classes in white-key widths from the C below them: black lanes are
    // 0.7 of a white lane and start 0.7 white units after the white key under them.
    constexpr std::array<double, 12> lanePositions { 0.0, 0.7, 1.0, 1.7, 2.0, 3.0, 3.7, 4.0, 4.7, 5.0, 5.7, 6.0 };
    constexpr double blackLaneWidth = 0.7;

    // Start and prime of the 64-bit FNV-1a fold of the keyboard geometry.
    constexpr juce::uint64 fingerprintSeed = 0x14650FB0739D0383ull;
    constexpr juce::uint64 fingerprintPrime = 0x100000001B3ull;

    // Rounds towards minus infinity, where plain integer division would round towards zero: -1
    // gives -(12 / 12) = -1 and -12 gives -(23 / 12) = -1, so both fall in the octave below 0.
    int floorDiv12 (int note) { return note >= 0 ? note / 12 : -((11 - note) / 12); }

    // Takes the whole value in one step instead of byte by byte. The result depends on the order
    // of the calls, and the unsigned product wraps by definition.
    juce::uint64 fold (juce::uint64 f, juce::int32 value)
    {
        return (f ^ (juce::uint64) (juce::int64) value) * fingerprintPrime;
    }

    // Geometry is compared in steps of 1/16 pixel, so tiny float noise causes no repaint: 12.0 and
    // 12.03 both become 192.
    juce::int32 sixteenths (float length)
    {
        return (juce::int32) std::lround ((double) length * 16.0);
    }
}

PianoRollWidget::PianoRollWidget (MidiFilePlayer* playerToUse, std::function<double()> clockToUse)
    : player (playerToUse),
      clock (std::move (clockToUse)),
      tiles (std::make_unique<PianoRollTiles>())
{
    bars.reserve (64);
}

// Defined here because the header only forward-declares PianoRollTiles, and the unique_ptr needs
// the complete type to delete it.
PianoRollWidget::~PianoRollWidget() = default;

double PianoRollWidget::now() const
{
    if (clock != nullptr)
        return clock();

    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

//==============================================================================
void PianoRollWidget::setRange (int low, int high)
{
    // Stopping low at 126 leaves room for a second note, so low < high holds even at the top: low
    // 127 and high 127 become 126 and 127.
    low = juce::jlimit (0, 126, low);
    high = high < low + 1 ? low + 1 : std::min (high, 127);

    if (low == rollLow && high == rollHigh)
        return;

    rollLow = low;
    rollHigh = high;
    repaint();
}

void PianoRollWidget::setRollMode (int mode)
{
    rollMode = juce::jlimit (0, 1, mode);
    // Bars of the live trail mean nothing in falling mode, and a stale shown position could hold
    // back the first smoothed one.
    trail.clear();
    lastShownPosition = 0.0;
    repaint();
}

void PianoRollWidget::setTrailDirection (int direction)
{
    direction = juce::jlimit (0, 1, direction);

    if (std::exchange (rollDir, direction) != direction)
        repaint();
}

void PianoRollWidget::setFallDirection (int direction)
{
    direction = juce::jlimit (0, 1, direction);

    if (std::exchange (rollFallDir, direction) != direction)
        repaint();
}

void PianoRollWidget::setRollSpeed (float seconds)
{
    // NaN must be turned away before the clamp, whose comparisons are all false for it and would
    // let it through. Once stored it would also differ from itself, so each later call would
    // repaint.
    if (! std::isfinite (seconds))
        return;

    seconds = juce::jlimit (0.25f, 10.0f, seconds);

    if (std::exchange (rollSpeed, seconds) != seconds)
        repaint();
}

void PianoRollWidget::setFade (bool on)
{
    if (std::exchange (rollFade, on) != on)
        repaint();
}

void PianoRollWidget::setColourMode (int mode)
{
    mode = juce::jlimit (-1, 7, mode);

    if (std::exchange (rollColor, mode) != mode)
        repaint();
}

void PianoRollWidget::setBlackDarker (bool on)
{
    if (std::exchange (rollBlackDark, on) != on)
        repaint();
}

void PianoRollWidget::setBorder (bool on)
{
    if (std::exchange (rollBorder, on) != on)
        repaint();
}

void PianoRollWidget::setCorner (float fraction)
{
    if (! std::isfinite (fraction))
        return;

    fraction = juce::jlimit (0.0f, 1.0f, fraction);

    if (std::exchange (rollCorner, fraction) != fraction)
        repaint();
}

void PianoRollWidget::setShowBackground (bool on)
{
    if (std::exchange (showFlags[0], on) != on)
        repaint();
}

void PianoRollWidget::setShowGuides (bool on)
{
    if (std::exchange (showFlags[1], on) != on)
        repaint();
}

void PianoRollWidget::setAnchor (const juce::String& keyboardUid)
{
    if (rollAnchor == keyboardUid)
        return;

    // The uid is stored unchecked and looked up at each use, so it may name a keyboard that does
    // not exist yet or has gone; the roll's own lanes apply meanwhile.
    rollAnchor = keyboardUid;
    repaint();
}

//==============================================================================
juce::String PianoRollWidget::getAnchorId() const         { return rollAnchor; }
bool PianoRollWidget::acceptsMidiInput() const             { return rollMode == 0; }
bool PianoRollWidget::wantsHeldChord() const               { return false; }

bool PianoRollWidget::isNowAtTop() const noexcept
{
    // The two directions count opposite ways: the now line is at the top for 1 in falling mode but
    // for 0 in live mode.
    return rollMode == 1 ? rollFallDir == 1 : rollDir == 0;
}

int PianoRollWidget::getPictureCount() const noexcept
{
    return tiles->getRenderCount();
}

void PianoRollWidget::chordChanged (const ChordSnapshot& snapshot)
{
    if (rollMode == 1)
    {
        trail.clear();
        return;
    }

    const auto t = now();

    // The file player jumped: its old notes must not linger.
    if (snapshot.playerJumpCount != lastJumpCount)
    {
        lastJumpCount = snapshot.playerJumpCount;
        trail.clear();
    }

    const auto& sounding = snapshot.soundingNotes;

    // Ends the bars of notes no longer sounding. The binary search needs soundingNotes in
    // ascending order.
    for (auto& entry : trail)
    {
        if (entry.held && ! std::binary_search (sounding.begin(), sounding.end(), entry.note))
        {
            entry.endTime = t;
            entry.held = false;
        }
    }

    for (auto note : sounding)
    {
        // Only a held entry counts, so a note struck again after its release starts a new bar
        // while the old one scrolls on.
        const auto isHeld = std::any_of (trail.begin(), trail.end(),
                                         [note] (const TrailNote& e) { return e.held && e.note == note; });

        if (! isHeld)
            trail.push_back ({ note, t, t, true });
    }

    pruneTrail (t);
    repaint();
}

void PianoRollWidget::pruneTrail (double nowSeconds)
{
    // A released bar moves the widget's height in rollSpeed seconds, so after that time its near
    // end has left the view and it can go.
    const auto window = std::max ((double) rollSpeed, 0.25);

    trail.erase (std::remove_if (trail.begin(), trail.end(),
                                 [nowSeconds, window] (const TrailNote& e)
                                 { return ! e.held && nowSeconds - e.endTime > window; }),
                 trail.end());

    // New notes are appended, so cutting from the front drops the entries that began earliest.
    if (trail.size() > (size_t) maxTrailNotes)
        trail.erase (trail.begin(), trail.end() - maxTrailNotes);
}

void PianoRollWidget::tick()
{
    const auto sizeBefore = trail.size();
    pruneTrail (now());

    const auto* keyboard = findAnchorKeyboard();
    const auto f = computeAnchorFingerprint (keyboard);

    // The size is compared as well because pruning the last bar leaves an empty trail, and one
    // more paint is needed to clear it from the screen.
    auto needsRepaint = ! trail.empty() || trail.size() != sizeBefore || f != anchorFingerprint;

    if (! needsRepaint && rollMode == 1 && player != nullptr)
    {
        // A paused player still needs a paint after a seek. The stored values are updated by
        // smoothedPlayerPosition, so this stays true until a draw has taken the new position.
        needsRepaint = player->playing.load (std::memory_order_relaxed)
                    || player->getPosition() != lastReportedPosition
                    || player->jumpCount.load (std::memory_order_relaxed) != lastChangeCount;
    }

    if (needsRepaint)
        repaint();

    anchorFingerprint = f;
}

juce::uint64 PianoRollWidget::computeAnchorFingerprint (const KeyboardWidget* keyboard) const
{
    if (keyboard == nullptr)
        return 0;

    const auto attachment = attachmentFor (*keyboard);
    // The outer edges of the lowest and highest lanes reveal a moved, scrolled or resized keyboard
    // without visiting each key.
    const auto low = laneSpan (keyboard->getLow(), keyboard, attachment);
    const auto high = laneSpan (keyboard->getHigh(), keyboard, attachment);

    auto f = fingerprintSeed;
    f = fold (f, keyboard->getLow());
    f = fold (f, keyboard->getHigh());
    f = fold (f, sixteenths (low.first));
    f = fold (f, sixteenths (high.second));
    f = fold (f, sixteenths (keyboard->getKeyWidth()));
    return f;
}

//==============================================================================
KeyboardWidget* PianoRollWidget::findAnchorKeyboard() const
{
    if (rollAnchor.isEmpty() || host == nullptr)
        return nullptr;

    auto* keyboard = dynamic_cast<KeyboardWidget*> (host->findWidgetByUid (rollAnchor));

    if (keyboard == nullptr || keyboard->getWidth() <= 0)
        return nullptr;

    // A popped-out keyboard or roll breaks the attachment until the two share a window again.
    if (keyboard->getTopLevelComponent() != getTopLevelComponent())
        return nullptr;

    return keyboard;
}

PianoRollWidget::Attachment PianoRollWidget::attachmentFor (const KeyboardWidget& keyboard) const
{
    // Maps a probe 100 units wide and reads the transform off it: if it lands at x 40 with width
    // 150, the scale is 1.5 and the offset 40. Only the horizontal mapping is kept.
    const auto area = getLocalArea (&keyboard, juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 1.0f));
    return { area.getWidth() / 100.0f, area.getX() };
}

std::pair<float, float> PianoRollWidget::laneSpan (int note, const KeyboardWidget* anchor) const
{
    return laneSpan (note, anchor, anchor != nullptr ? attachmentFor (*anchor) : Attachment {});
}

std::pair<float, float> PianoRollWidget::laneSpan (int note, const KeyboardWidget* anchor, Attachment attachment) const
{
    if (anchor != nullptr)
    {
        const auto& keys = anchor->getKeyboard();

        if (note < keys.getRangeStart() || note > keys.getRangeEnd())
            return { 0.0f, 0.0f };

        const auto key = keys.getRectangleForKey (note);

        if (key.getWidth() <= 0.0f || key.getHeight() <= 0.0f)
            return { 0.0f, 0.0f };

        // The key's rectangle is relative to the inner keyboard component, so that component's own
        // x is added before mapping to the roll.
        const auto kx = key.getX() + (float) keys.getX();
        const auto x0 = attachment.scale * kx + attachment.offset;
        const auto x1 = std::max (attachment.scale * (kx + key.getWidth()) + attachment.offset, x0);
        return { x0, x1 };
    }

    const auto width = getWidth();
    const auto whites = KeyboardRules::countWhiteKeys (rollLow, rollHigh);

    if (note < rollLow || note > rollHigh || width <= 0 || whites == 0)
        return { 0.0f, 0.0f };

    const auto u = (double) width / (double) whites;
    // Measured from rollLow's lane, so the lowest note starts at 0 even when it is a black key.
    // With rollLow 36 and u = 20, note 61 gives (0.7 - 0 + 7 * (5 - 3)) * 20 = 294 and a lane 14
    // wide, so (294, 308).
    const auto e = (lanePositions[(size_t) (note % 12)] - lanePositions[(size_t) (rollLow % 12)]
                    + 7.0 * (floorDiv12 (note) - floorDiv12 (rollLow))) * u;
    const auto laneWidth = KeyboardRules::isBlackNote (note) ? blackLaneWidth * u : u;
    const auto x0 = std::round (e); // halves away from zero
    // Both edges are rounded, not the width, so rounding errors do not add up across the lanes.
    const auto x1 = std::max (std::round (e + laneWidth), x0);
    return { (float) x0, (float) x1 };
}

//==============================================================================
double PianoRollWidget::smoothedPlayerPosition()
{
    if (player == nullptr)
        return lastShownPosition;

    const auto pos = player->getPosition();
    const auto playing = player->playing.load (std::memory_order_relaxed);
    const auto ts = player->tempoScale.load (std::memory_order_relaxed);
    const auto c = player->jumpCount.load (std::memory_order_relaxed);
    const auto t = now();

    // A new report or a jump restarts the extrapolation from the position and time seen now. At
    // tempo 1, position 10.00 seen at 5.000 s is shown as 10.016 at 5.016 s.
    if (c != lastChangeCount || pos != lastReportedPosition)
    {
        anchorPosition = pos;
        anchorTime = t;
    }

    lastReportedPosition = pos;
    auto shown = pos;

    if (playing)
    {
        // The player advances once per audio block; extrapolate between blocks, at most 50 ms
        // (of real time) ahead of what it last reported.
        shown = std::min (pos + 0.05 * ts, anchorPosition + (t - anchorTime) * ts);

        // Small backward steps come from the extrapolation; a real jump always moves c.
        if (c == lastChangeCount && std::abs (shown - lastShownPosition) < 0.25 * ts && lastShownPosition > shown)
            shown = lastShownPosition;
    }

    // Stored last, since the checks above need the previous values. If 10.016 was shown and the
    // next report gives 10.010, the picture stays at 10.016 instead of twitching back.
    lastShownPosition = shown;
    lastChangeCount = c;
    return shown;
}

bool PianoRollWidget::beginFallingFrame()
{
    frame = {};

    if (player == nullptr || ! player->loaded.load (std::memory_order_relaxed))
        return false;

    // The frame shares ownership of the list, so it stays alive for the whole draw even if the
    // player lets go of it.
    frame.spans = player->noteSpans;

    if (frame.spans == nullptr || frame.spans->empty())
    {
        frame.spans.reset();
        return false;
    }

    frame.muteMask = player->trackMuteMask.load (std::memory_order_relaxed);
    frame.soloMask = player->trackSoloMask.load (std::memory_order_relaxed);
    frame.muteDrums = player->muteChannel10.load (std::memory_order_relaxed);
    // The floor keeps drawSpans from dividing by zero.
    frame.tempoScale = std::max (player->tempoScale.load (std::memory_order_relaxed), 0.000001);
    return true;
}

void PianoRollWidget::collectFalling (const Emit& emit)
{
    if (! beginFallingFrame())
        return;

    const auto height1 = (double) std::max (getHeight(), 1);
    const auto p = height1 / std::max ((double) rollSpeed, 0.25);
    const auto shown = smoothedPlayerPosition();

    // A note takes rollSpeed seconds of real time to cross, whatever the tempo scale.
    const auto window = (height1 / p) * frame.tempoScale;
    drawSpans (0.0, shown, shown + window, emit);

    // With length 60, position 58 and a 3 second window, the view reaches 61, so a note at 0.5 is
    // drawn again at 60.5.
    const auto length = player->lengthSeconds.load (std::memory_order_relaxed);

    // The beginning of the file, shifted by one length, follows its end.
    if (player->loop.load (std::memory_order_relaxed) && length > 0.0 && length < shown + window)
        drawSpans (length, shown, shown + window, emit);
}

void PianoRollWidget::drawSpans (double offset, double from, double to, const Emit& emit)
{
    if (frame.spans == nullptr)
        return;

    const auto& spans = *frame.spans;
    const auto height1 = (double) std::max (getHeight(), 1);
    const auto p = height1 / std::max ((double) rollSpeed, 0.25);
    const auto ts1 = frame.tempoScale;
    const auto firstStart = (float) (from - offset - lookBackSeconds);

    // The spans must be sorted by start. The search begins lookBackSeconds before the view, to
    // pick up notes that began earlier and still sound.
    auto it = std::lower_bound (spans.begin(), spans.end(), firstStart,
                                [] (const MidiFilePlayer::NoteSpan& s, float start) { return s.start < start; });

    for (; it != spans.end() && (double) it->start + offset < to; ++it)
    {
        const auto& s = *it;
        const auto start = (double) s.start + offset;
        const auto end = (double) s.end + offset;

        if (end <= from)
            continue;

        if (frame.muteDrums && s.channel == 9)
            continue;

        // Tracks from 31 up share the last bit of the masks, which also keeps the shift within 32
        // bits.
        const auto bit = (juce::uint32) 1 << std::min ((int) s.track, 31);

        // While any track is soloed the mute mask is ignored.
        if (frame.soloMask != 0 ? (frame.soloMask & bit) == 0 : (frame.muteMask & bit) != 0)
            continue;

        // File seconds are divided by the tempo scale to get real seconds, then turned into
        // pixels: at 100 pixels a second and tempo 2, a note 4 file seconds ahead lies 200 pixels
        // away. A note already begun is held at 0, and the far end stops 4 pixels beyond the
        // widget, however long the note.
        const auto nearDistance = std::max ((start - from) / ts1, 0.0) * p;
        const auto farDistance = std::min ((end - from) / ts1 * p, height1 + 4.0);
        emit (s.note, (float) nearDistance, (float) farDistance, start <= from);
    }
}

void PianoRollWidget::collectTrail (const Emit& emit)
{
    const auto t = now();
    const auto height1 = (double) std::max (getHeight(), 1);
    const auto p = height1 / std::max ((double) rollSpeed, 0.25);

    for (const auto& e : trail)
    {
        // A held bar stays attached to the now line while its far end grows; once released, both
        // ends move away at the same speed and its length stays fixed until the far end reaches
        // the cap.
        const auto nearDistance = e.held ? 0.0 : (t - e.endTime) * p;
        const auto farDistance = std::min ((t - e.startTime) * p, height1 + 4.0);
        emit (e.note, (float) nearDistance, (float) farDistance, e.held);
    }
}
