/*
 * Connects the metronome page's controls to the atomic settings of a Metronome that belongs to
 * someone else. The build step creates the controls and their handlers; setMetronome later
 * supplies the object, copies its settings into the controls and triggers a new layout. From then
 * on a change in a control is stored straight into the matching atomic, with no apply step.
 * Following the MIDI file is the exception: it is passed to a callback and its switch is set
 * separately.
 */
#include "options/OptionsPanel.h"

#include "options/LayoutRoutines.h"

namespace
{
constexpr auto waitingText = "The metronome is still starting up.";
constexpr auto accentTitle = "Accent downbeat";
constexpr auto accentText = "Louder click on beat 1.";
constexpr auto audibleTitle = "Play click out loud";
constexpr auto audibleText = "Through your monitoring output.";
constexpr auto inCaptureTitle = "Include in recordings & meters";
constexpr auto inCaptureText = "Off keeps the click out of your bounces and out of the visualizers.";
constexpr auto hostSyncTitle = "Follow host tempo";
constexpr auto hostSyncText = "Take the tempo from the DAW instead of the tap control above.";
constexpr auto followFileTitle = "Follow the MIDI file";
constexpr auto followFileText = "While a file plays, the click takes its tempo, its bar lines and its time signature "
                                "from the file, including any tempo changes inside it. The BPM above is locked and "
                                "shows the file's own tempo; pause and it is yours again.";

constexpr int numSubdivisions = 4;        // clicks per beat, 1..4
constexpr double defaultVolume = 0.7;     // what a double click on "Volume" returns to

// The transport preview sits centred in a taller row of its card.
constexpr int previewRowHeight = 52;
// The 8 px it is shorter than its row are split evenly, 4 above and 4 below.
constexpr int previewHeight = 44;

constexpr int labelControlRowHeight = 46;
constexpr int labelWidth = 120;
constexpr int comboWidth = 160;
constexpr int sliderWidth = 240;

/** A setting of the metronome: the audio thread reads it once per block, so one relaxed store is
    all a write needs. */
template <typename Value>
void store (Metronome* metronome, std::atomic<Value> Metronome::*field, Value value)
{
    if (metronome != nullptr)
        (metronome->*field).store (value, std::memory_order_relaxed);
}

// Takes a reference where store takes a pointer, so the caller has to check for null first.
// Relaxed order is enough because the settings are independent values and none of them announces
// that another is ready.
template <typename Value>
Value load (const Metronome& metronome, const std::atomic<Value> Metronome::*field)
{
    return (metronome.*field).load (std::memory_order_relaxed);
}
} // namespace

// Has to run before setMetronome, which selects entries by id and needs the lists filled in.
void OptionsPanel::buildMetronomePage()
{
    const juce::StringArray sounds { "Click", "Beep", "Wood", "Tick" };
    // The position in this list is the sound number, so the list and numClickSounds must change
    // together. The check runs in debug builds only.
    jassert (sounds.size() == Metronome::numClickSounds);
    // Item ids start at 1 because a ComboBox uses 0 for "nothing selected".
    metronomeSoundBox.addItemList (sounds, 1);
    metronomeSubdivisionBox.addItemList ({ "Beats", "Eighths", "Triplets", "Sixteenths" }, 1);

    metronomeVolumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    metronomeVolumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    metronomeVolumeSlider.setRange (0.0, 1.0, 0.01);
    metronomeVolumeSlider.setDoubleClickReturnValue (true, defaultVolume);

    for (auto* label : { &metronomeSoundLabel, &metronomeVolumeLabel, &metronomeSubdivisionLabel })
        styleRowLabel (*label);

    // addChildComponent adds the controls without showing them, so they stay hidden while another
    // page is open.
    for (auto* component : std::initializer_list<juce::Component*> {
             &metronomeSoundLabel, &metronomeSoundBox, &metronomeVolumeLabel, &metronomeVolumeSlider,
             &metronomeSubdivisionLabel, &metronomeSubdivisionBox, &accentDownbeatSwitch, &playClickAloudSwitch,
             &includeInCaptureSwitch, &followHostTempoSwitch, &followMidiFileSwitch })
        addChildComponent (component);

    // Nothing is written before the editor gives the metronome (store skips a null one).
    metronomeSoundBox.onChange = [this]
    {
        // Sounds are numbered from 0 and ids from 1, so "Wood", with id 3, is stored as 2. An id
        // of 0 means no selection and writes nothing.
        const auto id = metronomeSoundBox.getSelectedId();

        if (id > 0)
            store (metronome, &Metronome::sound, juce::jlimit (0, Metronome::numClickSounds - 1, id - 1));
    };

    metronomeVolumeSlider.onValueChange = [this]
    {
        // The slider works in double and the setting is a float. The limits repeat the slider's
        // own range, so the stored value stays within 0 to 1 even if that range is changed.
        store (metronome, &Metronome::volume, (float) juce::jlimit (0.0, 1.0, metronomeVolumeSlider.getValue()));
    };

    metronomeSubdivisionBox.onChange = [this]
    {
        // Unlike the sound, this setting is itself counted from 1, so the id is stored unchanged:
        // "Triplets" has id 3 and means 3 clicks per beat.
        const auto id = metronomeSubdivisionBox.getSelectedId();

        if (id > 0)
            store (metronome, &Metronome::subdivision, juce::jlimit (1, numSubdivisions, id));
    };

    accentDownbeatSwitch.onChange = [this] (bool on) { store (metronome, &Metronome::accent, on); };
    playClickAloudSwitch.onChange = [this] (bool on) { store (metronome, &Metronome::audible, on); };
    includeInCaptureSwitch.onChange = [this] (bool on) { store (metronome, &Metronome::inCapture, on); };
    followHostTempoSwitch.onChange = [this] (bool on) { store (metronome, &Metronome::hostSync, on); };

    // The editor decides what following the file means; nothing is written here.
    followMidiFileSwitch.onChange = [this] (bool on) { callIfSet (onFollowMidiFileTempoChanged, on); };
}

void OptionsPanel::layoutMetronomePage (CardBuilder& builder)
{
    // Without a metronome the page is just the note. Returning here also means the cards below can
    // count on the controls showing real settings.
    if (metronome == nullptr)
    {
        addNote (builder.area, waitingText);
        return;
    }

    builder.beginCard ("Transport");
    const auto previewRow = builder.continueRow (previewRowHeight);

    // The preview is created by setMetronome, not by the build step, so it is checked separately.
    if (metronomePreview != nullptr)
        placeComponent (*metronomePreview, { previewRow.getX(), previewRow.getY() + (previewRow.getHeight() - previewHeight) / 2,
                                             previewRow.getWidth(), previewHeight });

    builder.endCard();

    builder.beginCard ("Click");
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), metronomeSoundLabel, labelWidth, metronomeSoundBox,
                          comboWidth);
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), metronomeVolumeLabel, labelWidth,
                          metronomeVolumeSlider, sliderWidth);
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), metronomeSubdivisionLabel, labelWidth,
                          metronomeSubdivisionBox, comboWidth);
    takeToggleRow (builder, accentTitle, accentText, accentDownbeatSwitch);
    builder.endCard();

    builder.beginCard ("Output");
    takeToggleRow (builder, audibleTitle, audibleText, playClickAloudSwitch);
    takeToggleRow (builder, inCaptureTitle, inCaptureText, includeInCaptureSwitch);

    // Only a host has a tempo to follow.
    if (hostedInstance)
        takeToggleRow (builder, hostSyncTitle, hostSyncText, followHostTempoSwitch);

    builder.endCard();

    builder.beginCard ("MIDI file");
    takeToggleRow (builder, followFileTitle, followFileText, followMidiFileSwitch);
    builder.endCard();
}

// The metronome is kept as a plain pointer and not owned, so it has to stay alive for as long as
// the panel uses it. Passing null leaves the controls with their last values, and the page then
// shows the waiting note.
void OptionsPanel::setMetronome (Metronome* newMetronome, bool hosted)
{
    metronome = newMetronome;
    hostedInstance = hosted;

    if (metronome != nullptr)
    {
        // The preview edits the metronome it was made on, so another metronome needs a new one.
        if (metronomePreview == nullptr || previewMetronome != metronome)
        {
            // The new preview is made before the old one is destroyed, and a JUCE component leaves
            // its parent when destroyed, so the old one needs no explicit removal.
            metronomePreview = std::make_unique<MetronomeBar> (*metronome);
            previewMetronome = metronome;
            content.addAndMakeVisible (*metronomePreview);
        }

        // Reverses the mapping in the handler: a stored 2 selects id 3. An out-of-range value
        // shows as the nearest entry, and dontSendNotification keeps the handler from writing that
        // limited value back to the metronome.
        metronomeSoundBox.setSelectedId (juce::jlimit (0, Metronome::numClickSounds - 1, load (*metronome, &Metronome::sound)) + 1,
                                         juce::dontSendNotification);
        metronomeVolumeSlider.setValue (load (*metronome, &Metronome::volume), juce::dontSendNotification);
        metronomeSubdivisionBox.setSelectedId (juce::jlimit (1, numSubdivisions, load (*metronome, &Metronome::subdivision)),
                                               juce::dontSendNotification);
        accentDownbeatSwitch.setOn (load (*metronome, &Metronome::accent), false);
        playClickAloudSwitch.setOn (load (*metronome, &Metronome::audible), false);
        includeInCaptureSwitch.setOn (load (*metronome, &Metronome::inCapture), false);
        followHostTempoSwitch.setOn (load (*metronome, &Metronome::hostSync), false);
    }

    // Comes last because the layout reads the metronome pointer, hostedInstance and the preview
    // set above. It also runs for null, to bring up the waiting note.
    refresh();
}

// Separate from setMetronome because this state is not among the settings loaded there.
void OptionsPanel::setFollowMidiFileTempo (bool on)
{
    followMidiFileSwitch.setOn (on, false);
}
