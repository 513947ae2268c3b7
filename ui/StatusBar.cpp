/*
 * Holds what the bar shows and turns the user's clicks and drags into callbacks or player
 * requests. The owner pushes values in through setters, which lay the bar out again or repaint a
 * part when a value changed. Messages share one timer that clears them and the remembered file.
 * Pressing on the progress strip starts a scrub that silences and pauses the player, seeks while
 * the pointer moves, and sounds the chord on release. The menus number their items from 1, so a
 * result converts to an index by subtracting 1.
 */
#include "ui/StatusBar.h"

#include "platform/DesktopFiles.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
    /** The font height of the strips inside the bar. */
    constexpr float stripFontHeight = 14.5f;

    /** Ids of the record-format menu: the format + 1; the note at the end is never chosen. */
    constexpr int formatNoteId = 100;
}

// Drops one character at a time from the start and measures again with the ellipsis: "abcd" is
// tried as "…bcd", "…cd", "…d". The last character stays even when it is too wide, so the result
// can exceed a very small maxWidth.
juce::String ellipsizeFromStart (const juce::String& text, const juce::Font& font, int maxWidth)
{
    if (maxWidth <= 0 || textWidth (font, text) <= maxWidth)
        return text;

    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    auto rest = text;

    while (rest.length() > 1)
    {
        rest = rest.substring (1);

        if (textWidth (font, ellipsis + rest) <= maxWidth)
            break;
    }

    return ellipsis + rest;
}

//==============================================================================
StatusBar::StatusBar()
{
    recordControl.setTooltip (juce::String::fromUTF8 ("Start / stop recording \xe2\x80\x94 click the \xe2\x96\xbe to pick a format"));
    // The handlers look up the owner's callbacks at the moment of the click, so the owner may set
    // them after construction or leave them empty.
    recordControl.onRecordClicked = [this]
    {
        if (onToggleRecording != nullptr)
            onToggleRecording();
    };
    recordControl.onFormatClicked = [this] { showRecordFormatMenu(); };
    addAndMakeVisible (recordControl);

    grabButton.setStyle (IconTextButton::field);
    grabButton.setIcon (IconTextButton::arrowDown);
    grabButton.dashedBorder = true;
    grabButton.setTooltip (juce::String::fromUTF8 ("Audio only \xe2\x80\x94 click to save the last N seconds, or drag it into your DAW"));
    // A drag asks the owner to write the clip at that moment; without an owner's callback the list
    // is empty.
    grabButton.getFiles = [this]
    {
        return getClipFilesForDrag != nullptr ? getClipFilesForDrag() : juce::Array<juce::File>();
    };
    grabButton.onClick = [this] { runGrab(); };
    addAndMakeVisible (grabButton);
    // Needed here because setClipSeconds returns early for the value the bar starts with, so the
    // first caption would not be set.
    grabButton.updateCaption (clipSeconds);

    sustainButton.setStyle (IconTextButton::field);
    sustainButton.setDotColour (ThemePalette::alert.getARGB());
    sustainButton.setTooltip ("Toggle sustain");
    sustainButton.onClick = [this]
    {
        // The owner answers with setSustain; the bar does not change its state itself.
        if (onSustainToggled != nullptr)
            onSustainToggled (! sustainOn);
    };
    addAndMakeVisible (sustainButton);

    revealButton.setStyle (IconTextButton::field);
    revealButton.setTooltip ("Reveal the saved file in the file manager");
    revealButton.onClick = [this] { revealSavedFile(); };
    addChildComponent (revealButton);
}

StatusBar::~StatusBar()
{
    // Stopped here because the strings that timerCallback clears are destroyed before the Timer
    // base class is.
    stopTimer();
}

bool StatusBar::isItemVisible (int item) const noexcept
{
    return item >= 0 && item < numItems && itemVisible[(size_t) item];
}

//==============================================================================
void StatusBar::setRecording (bool isRecording)
{
    if (recording == isRecording)
        return;

    recording = isRecording;
    recordControl.setRecording (isRecording);
    resized();
}

void StatusBar::setSaving (bool isSaving)
{
    // The record control holds this state itself, so the bar compares with it and keeps no copy.
    if (recordControl.isSaving() == isSaving)
        return;

    recordControl.setSaving (isSaving);
    resized();
}

void StatusBar::setRecordFormat (int format)
{
    if (recordFormat == format)
        return;

    recordFormat = format;
    // The control gets a value held to 0..2, while recordFormat keeps the one given; a format of 7
    // shows as 2 in the control and ticks no menu item.
    recordControl.setFormat (juce::jlimit (0, 2, format));
    resized();
}

void StatusBar::setElapsedSeconds (int seconds)
{
    recordControl.setElapsedSeconds (seconds);
}

void StatusBar::setVideoAvailable (bool available)
{
    // buildRecordFormatMenu reads this when the menu opens, so the bar needs no new layout.
    videoAvailable = available;
}

void StatusBar::setSustain (bool on)
{
    if (sustainOn == on)
        return;

    sustainOn = on;
    sustainButton.setStyle (on ? IconTextButton::accentOutline : IconTextButton::field);
    sustainButton.repaint();
}

void StatusBar::setMidiActivity (bool active)
{
    if (midiActive == active)
        return;

    midiActive = active;

    // The state is stored even while the light is hidden, so it is right when shown again. The
    // light changes often, so just its area and a 4-pixel margin are repainted.
    if (itemVisible[midiItem])
        repaint (midiArea.expanded (4));
}

void StatusBar::setClipSeconds (int seconds)
{
    if (clipSeconds == seconds)
        return;

    clipSeconds = seconds;
    grabButton.updateCaption (seconds);
    resized();
}

void StatusBar::setKeyIndex (int index)
{
    if (keyIndex == index)
        return;

    keyIndex = index;
    resized();
}

void StatusBar::setNamingStyle (int style)
{
    if (namingStyle == style)
        return;

    namingStyle = style;
    resized();
}

void StatusBar::setItemVisible (int item, bool visible)
{
    // The range check comes first, as the item is used as an array index.
    if (item < 0 || item >= numItems || itemVisible[(size_t) item] == visible)
        return;

    itemVisible[(size_t) item] = visible;
    resized();
}

void StatusBar::setTransportVisible (bool visible)
{
    if (transportVisible == visible)
        return;

    transportVisible = visible;
    resized();
}

void StatusBar::setMidiFilePlayer (MidiFilePlayer* newPlayer)
{
    if (newPlayer == nullptr)
        return;

    // The bar does not own the player but reads it for progress and scrubbing, so it has to stay
    // alive as long as the bar uses it.
    player = newPlayer;

    if (transportBar == nullptr)
    {
        transportBar = std::make_unique<TransportBar> (*newPlayer);
        transportBar->setFontHeight (stripFontHeight);
        addChildComponent (*transportBar);
    }

    resized();
}

void StatusBar::setMetronome (Metronome* metronome)
{
    if (metronome == nullptr)
        return;

    if (metronomeBar == nullptr)
    {
        metronomeBar = std::make_unique<MetronomeBar> (*metronome);
        // This is a plain field whose assignment triggers nothing, hence the explicit layout and
        // repaint after it.
        metronomeBar->fixedFontHeight = stripFontHeight;
        metronomeBar->resized();
        metronomeBar->repaint();
        addChildComponent (*metronomeBar);
    }

    resized();
}

//==============================================================================
void StatusBar::showSavedToast (const juce::String& path, int stems)
{
    if (path.isEmpty())
        return;

    // Remembered apart from the message, as the reveal button needs the bare path. With
    // "/a/take.wav" and 4 stems the message reads "Saved to /a/take.wav +4 stems".
    savedFile = path;
    savedMessage = "Saved to " + path;

    if (stems > 0)
        savedMessage << " +" << stems << " stems";

    // Starting a running timer begins its interval again, so a new message gets its full time
    // whatever was left of the previous one.
    startTimer (messageMs);
    resized();
}

void StatusBar::showStatusText (const juce::String& text)
{
    if (text.isEmpty())
        return;

    // A plain notice has no file, and keeping the old path would let the reveal button lead to an
    // unrelated one.
    savedFile = {};
    savedMessage = text;
    startTimer (messageMs);
    resized();
}

void StatusBar::timerCallback()
{
    savedMessage = {};
    savedFile = {};
    // A juce::Timer repeats until stopped, and one expiry is enough.
    stopTimer();
    resized();
}

void StatusBar::revealSavedFile()
{
    // juce::File expects an absolute path, so anything else is dropped before one is built.
    if (savedFile.isEmpty() || ! juce::File::isAbsolutePath (savedFile))
        return;

    const juce::File file (savedFile);

    // The file may have been moved or deleted while the message was up; then the click does
    // nothing.
    if (file.existsAsFile())
        handFileToDesktop (DesktopFileAction::reveal, file);
}

// Asks the owner to write the clip, then announces it. With no callback, no files or a missing
// first file it ends silently, showing no message and reporting nothing to the owner.
void StatusBar::runGrab()
{
    const auto files = getClipFilesForDrag != nullptr ? getClipFilesForDrag() : juce::Array<juce::File>();

    if (files.isEmpty())
        return;

    const auto firstPath = files.getFirst().getFullPathName();

    if (firstPath.isEmpty() || ! files.getFirst().existsAsFile())
        return;

    // The first file is named and the others are counted as stems: five files give "+4 stems".
    showSavedToast (firstPath, files.size() - 1);

    if (onClipFilesDragged != nullptr)
        onClipFilesDragged (files);
}

//==============================================================================
void StatusBar::updateProgress()
{
    if (progressArea.isEmpty() || player == nullptr)
        return;

    const auto pixels = juce::roundToInt ((double) progressArea.getWidth() * progressFraction());

    // On an 800-pixel strip and a 200-second file the filled width changes every 0.25 seconds, so
    // calls in between cost no repaint.
    if (pixels == lastProgressPixels)
        return;

    lastProgressPixels = pixels;
    repaint (progressArea);
}

double StatusBar::progressFraction() const
{
    if (player == nullptr)
        return 0.0;

    const auto length = player->lengthSeconds.load (std::memory_order_relaxed);

    // Written as a negation so that a NaN length is refused along with zero and negative ones.
    if (! (length > 0.0))
        return 0.0;

    const auto f = juce::jmax (player->getPosition(), 0.0) / length;
    // Limiting would not remove a NaN, so a position that is not finite counts as the start.
    return std::isfinite (f) ? juce::jlimit (0.0, 1.0, f) : 0.0;
}

void StatusBar::seekTo (int x)
{
    if (player == nullptr || progressArea.isEmpty())
        return;

    const auto length = player->lengthSeconds.load (std::memory_order_relaxed);

    if (! (length > 0.0))
        return;

    // Positions beyond either end are held to it, as a drag may leave the strip. On a strip from x
    // = 0, 800 wide, x = 200 gives 0.25, which is 30 seconds into a 120-second file.
    const auto f = juce::jlimit (0.0, 1.0, (double) (x - progressArea.getX()) / (double) progressArea.getWidth());
    player->requestSeek (f * length);
    repaint();
}

void StatusBar::mouseDown (const juce::MouseEvent& e)
{
    // The strip is thin, so 4 pixels below it also count as a hit. Presses lower down do not start
    // a scrub.
    if (progressArea.isEmpty() || e.y > progressArea.getBottom() + 4)
        return;

    scrubbing = true;

    if (player != nullptr)
    {
        // Notes under the pointer are shown but kept silent while the user scrubs.
        player->silentChase.store (true);
        // Sounding notes are released and playback pauses before the first seek. Letting go of the
        // mouse does not start playback again.
        player->requestReleaseAll();
        player->setPlaying (false);
    }

    seekTo (e.x);
}

void StatusBar::mouseDrag (const juce::MouseEvent& e)
{
    // The flag decides, not the pointer's height, so a scrub goes on when the pointer slips off
    // the strip.
    if (scrubbing)
        seekTo (e.x);
}

void StatusBar::mouseUp (const juce::MouseEvent& e)
{
    if (scrubbing)
    {
        // Ending a scrub returns before the key test below, so letting go over the key does not
        // open its menu.
        scrubbing = false;

        if (player != nullptr)
        {
            // The chord at the new position sounds once while playback stays paused.
            player->silentChase.store (false);
            player->requestRestrike();
        }

        return;
    }

    if (itemVisible[keyItem] && keyArea.contains (e.getPosition()))
        showKeyMenu();
}

//==============================================================================
MenuModel StatusBar::buildRecordFormatMenu() const
{
    MenuModel menu;
    menu.addHeader ("RECORD AS");
    // The ids start at 1 because a popup menu reports 0 when it is dismissed.
    menu.addItem (1, "Audio (wav)", true, recordFormat == 0);
    // Without video the item is greyed out, but it keeps its tick if video is the current format.
    menu.addItem (2, "Video + audio (mp4)", videoAvailable, recordFormat == 1);
    menu.addItem (3, "MIDI performance (mid)", true, recordFormat == 2);
    menu.addSeparator();
    menu.addItem (formatNoteId, "Video captures the visualization plus audio.", false);
    return menu;
}

void StatusBar::showRecordFormatMenu()
{
    showMenuAsync (buildRecordFormatMenu(), *this,
                   [this] (int result)
                   {
                       // Drops a dismissed menu (0) and the note's id; 1 to 3 become formats 0 to
                       // 2.
                       if (result < 1 || result > 3)
                           return;

                       // Unlike sustain, the format changes here at once; if the owner answers
                       // with the same value, setRecordFormat returns early.
                       setRecordFormat (result - 1);

                       if (onRecordFormatChanged != nullptr)
                           onRecordFormatChanged (result - 1);
                   },
                   juce::PopupMenu::Options().withTargetComponent (recordControl).withTargetScreenArea (recordFormatMenuAnchor()));
}

juce::Rectangle<int> StatusBar::recordFormatMenuAnchor() const
{
    // The menu opens above the bar (or below the control near the top of the screen): anchored to
    // the control alone, its last line would sit in the bar's own strip above the control.
    const auto control = recordControl.getScreenBounds();
    // withTop moves the top edge and keeps the bottom: with the control at y = 1010 and the bar at
    // 1000, the anchor starts at 1000 and still ends at the control's bottom.
    return control.withTop (juce::jmin (control.getY(), getScreenY()));
}

MenuModel StatusBar::buildKeyMenu() const
{
    MenuModel major, minor;
    const auto& keys = keyList();

    for (int i = 0; i < (int) keys.size(); ++i)
    {
        const auto& key = keys[(size_t) i];
        auto& menu = key.minor != 0 ? minor : major;
        // The id comes from the position in the whole key list, not in the submenu, so both
        // submenus share one numbering: index 13 has id 14 wherever it is listed.
        menu.addItem (i + 1, NoteNames::restyle (key.name, namingStyle), true, i == keyIndex);
    }

    MenuModel menu;
    menu.addHeader ("Key");
    menu.addSubMenu ("Major", major);
    menu.addSubMenu ("Minor", minor);
    return menu;
}

void StatusBar::showKeyMenu()
{
    showMenuAsync (buildKeyMenu(), *this,
                   [this] (int result)
                   {
                       if (result <= 0)
                           return;

                       // The bar shows the new key first and then tells the owner, as with the
                       // record format.
                       setKeyIndex (result - 1);

                       if (onKeyPicked != nullptr)
                           onKeyPicked (result - 1);
                   },
                   juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (keyArea)));
}

void StatusBar::lookAndFeelChanged()
{
    // The button was given a colour value, not a link to the palette, so a theme change has to
    // hand it over again.
    sustainButton.setDotColour (ThemePalette::alert.getARGB());
    resized();
}
