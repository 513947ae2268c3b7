/*
 * Fills, lays out and handles the Devices page: audio driver, output, rate and buffer, MIDI ports,
 * and the sources that feed the meters. Combo boxes carry item ids derived from list positions,
 * and the choice handlers turn an id back into a position, so filling and handling must use the
 * same offsets. After an audio choice the lists are rebuilt from the device manager, so the boxes
 * show what is in effect and not what was asked for. The panel itself serves as the model of the
 * MIDI input list, whereas the audio source list has a model of its own. Without a device manager
 * the page shrinks to the MIDI output card.
 */
#include "options/OptionsPanel.h"

#include "log/Log.h"
#include "options/DevicesPageGeometry.h"
#include "options/LayoutRoutines.h"
#include "options/SourceRowComponent.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

using namespace DevicesPageGeometry;

namespace
{
constexpr auto midiHelpText = "Keyboards connect automatically. The box picks which inputs are active; the speaker "
                              "picks which of those reach the instrument \xe2\x80\x94 a silenced input still drives "
                              "every widget.";
constexpr auto meterSourceHelpText = "1-4 pick which record tracks a source feeds (each active track is written as "
                                     "its own file) \xc2\xb7 M folds the input to mono";
constexpr auto resetStuckNotesTooltip = "Release every note the app thinks is still sounding";

constexpr int labelControlRowHeight = 46;
constexpr int audioLabelWidth = 70;
constexpr int audioControlWidth = 300;
constexpr int rateComboWidth = 150;
constexpr int bufferLabelWidth = 60;
constexpr int bufferComboWidth = 180;
constexpr int midiLabelWidth = 96;
constexpr int midiOutWidth = 300;
constexpr int resetButtonWidth = 160;
constexpr int midiHelpRowHeight = 36;
constexpr int meterHelpRowHeight = 18;

// The item of a stored output device that is not connected now.
constexpr int missingOutputId = 999;

// The help texts hold characters outside ASCII as UTF-8 bytes. The plain juce::String constructor
// expects ASCII, so the encoding must be named here.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

void styleList (juce::ListBox& list, int rowHeight)
{
    list.setRowHeight (rowHeight);
    list.setOutlineThickness (1);
    list.getViewport()->setScrollBarThickness (8);
}

void colourList (juce::ListBox& list)
{
    list.setColour (juce::ListBox::backgroundColourId, ThemePalette::wellBackground);
    list.setColour (juce::ListBox::outlineColourId, ThemePalette::outline);
}

void styleHelpLine (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (uiFont (11.0f, 400));
    label.setJustificationType (justification);
    // A scale of 1 forbids squeezing the letters, so long help text wraps instead; the layout
    // gives it the height through helpRowHeight.
    label.setMinimumHorizontalScale (1.0f);
}
} // namespace

//==============================================================================
void OptionsPanel::buildMidiOutRows()
{
    midiOutBox.setTextWhenNothingSelected ("No device");
    resetStuckNotesButton.setTooltip (resetStuckNotesTooltip);

    for (auto* component : std::initializer_list<juce::Component*> { &midiOutLabel, &midiOutBox, &stuckNotesLabel,
                                                                     &resetStuckNotesButton })
        addChildComponent (component);

    // Id 1 is "None" and is reported as an empty identifier. Devices start at 2, so id 4 means
    // midiOutputIds[2]. Id 0, nothing selected, matches neither branch.
    midiOutBox.onChange = [this]
    {
        const auto id = midiOutBox.getSelectedId();

        if (id == 1)
            callIfSet (onMidiOutChanged, juce::String());
        else if (id >= 2 && id - 2 < midiOutputIds.size())
            callIfSet (onMidiOutChanged, midiOutputIds[id - 2]);
    };

    resetStuckNotesButton.onClick = [this] { callIfSet (onResetStuckNotes); };
}

void OptionsPanel::buildMeterSourceRows()
{
    audioSourceModel = createAudioSourceListModel();
    // The model gets a pointer to its list, and its callbacks capture this panel, so neither may
    // be used after the panel is gone.
    audioSourceModel->listBox = &audioSourceList;
    audioSourceModel->onEnabledChanged = [this] (int source, bool on) { callIfSet (onSourceEnabledChanged, source, on); };
    audioSourceModel->onGainChanged = [this] (int source, float gain) { callIfSet (onSourceGainChanged, source, gain); };
    audioSourceModel->onTracksChanged = [this] (int source, int mask) { callIfSet (onSourceTracksChanged, source, mask); };
    audioSourceModel->onMonoChanged = [this] (int source, bool mono) { callIfSet (onSourceMonoChanged, source, mono); };

    // The list box does not take ownership of its model; audioSourceModel has to stay alive as
    // long as the list uses it.
    audioSourceList.setModel (audioSourceModel.get());
    styleList (audioSourceList, sourceRowHeight);
    styleHelpLine (meterSourceHelpLabel, utf8 (meterSourceHelpText), juce::Justification::centredLeft);

    inputBox.setTextWhenNothingSelected ("Default input");

    for (auto* component : std::initializer_list<juce::Component*> { &audioSourceList, &meterSourceHelpLabel,
                                                                     &inputLabel, &inputBox })
        addChildComponent (component);

    inputBox.onChange = [this]
    {
        const auto id = inputBox.getSelectedId();

        // Ids are positions plus one, as setAudioInputDevices assigns them, so id 0 for no
        // selection falls outside the range.
        if (id >= 1 && id <= inputDeviceNames.size())
            callIfSet (onInputDeviceChanged, inputDeviceNames[id - 1]);
    };
}

void OptionsPanel::buildDeviceRows()
{
    // The list asks this panel for its rows through getNumRows, paintListBoxItem and
    // listBoxItemClicked.
    midiInputList.setModel (this);
    styleList (midiInputList, midiInputRowHeight);
    styleHelpLine (midiHelpLabel, utf8 (midiHelpText), juce::Justification::centredLeft);

    for (auto* component : std::initializer_list<juce::Component*> { &driverLabel, &driverBox, &outputLabel, &outputBox,
                                                                     &rateLabel, &rateBox, &bufferLabel, &bufferBox,
                                                                     &midiHelpLabel, &midiInputList })
        addChildComponent (component);

    // The handlers read the box themselves. They end in rebuildDeviceLists, which refills the very
    // box that called.
    driverBox.onChange = [this] { driverChosen(); };
    outputBox.onChange = [this] { outputChosen(); };
    rateBox.onChange = [this] { rateChosen(); };
    bufferBox.onChange = [this] { bufferChosen(); };
}

void OptionsPanel::applyDevicesPageColours()
{
    for (auto* label : { &inputLabel, &driverLabel, &outputLabel, &rateLabel, &bufferLabel, &midiOutLabel,
                         &stuckNotesLabel })
        styleRowLabel (*label);

    for (auto* label : { &midiHelpLabel, &meterSourceHelpLabel })
        label->setColour (juce::Label::textColourId, ThemePalette::scrollbarThumb);

    for (auto* list : { &midiInputList, &audioSourceList })
    {
        colourList (*list);
        // The MIDI rows are drawn with palette colours looked up at paint time, so they need a
        // repaint to follow the theme.
        list->repaint();
    }
}

//==============================================================================
void OptionsPanel::layoutDevicesPage (CardBuilder& builder)
{
    // A device manager is what makes the audio and input parts possible; without one just the MIDI
    // output and stuck-notes rows remain.
    const auto standalone = deviceManager != nullptr;

    if (standalone)
    {
        builder.beginCard ("Audio");
        placeLabelAndControl (builder.nextRow (labelControlRowHeight), inputLabel, audioLabelWidth, inputBox,
                              audioControlWidth);

        // With a single driver type there is nothing to choose, so the row is left out.
        if (deviceManager->getAvailableDeviceTypes().size() > 1)
            placeLabelAndControl (builder.nextRow (labelControlRowHeight), driverLabel, audioLabelWidth, driverBox,
                                  audioControlWidth);

        placeLabelAndControl (builder.nextRow (labelControlRowHeight), outputLabel, audioLabelWidth, outputBox,
                              audioControlWidth);

        // Rate and buffer share one row, split into two parts with a label and a box in each.
        const auto parts = rateBufferParts (builder.nextRow (labelControlRowHeight));
        placeLabelAndControl (parts.rate, rateLabel, audioLabelWidth, rateBox, rateComboWidth);
        placeLabelAndControl (parts.buffer, bufferLabel, bufferLabelWidth, bufferBox, bufferComboWidth);
        builder.endCard();
    }

    builder.beginCard ("MIDI");
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), midiOutLabel, midiLabelWidth, midiOutBox,
                          midiOutWidth);
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), stuckNotesLabel, midiLabelWidth,
                          resetStuckNotesButton, resetButtonWidth);

    if (standalone)
    {
        // The help line's height depends on the width it wraps in, here the card less 32 pixels,
        // the same side margins that paintCard keeps.
        placeComponent (midiHelpLabel, builder.continueRow (helpRowHeight (midiHelpLabel, midiHelpRowHeight,
                                                                             builder.area.getWidth() - 32)));
        // The height follows the number of inputs, so midiInputNames must be up to date before the
        // layout runs.
        placeComponent (midiInputList, builder.continueRow (midiInputListHeight (midiInputNames.size())));
    }

    builder.endCard();

    if (standalone)
    {
        builder.beginCard ("Meter sources");
        // The row count is read straight from the model, so buildMeterSourceRows must have created
        // it by now.
        placeComponent (audioSourceList,
                        builder.continueRow (meterSourceListHeight ((int) audioSourceModel->rows.size())));
        placeComponent (meterSourceHelpLabel, builder.continueRow (helpRowHeight (meterSourceHelpLabel, meterHelpRowHeight,
                                                                                  builder.area.getWidth() - 32)));
        builder.endCard();
    }
}

//==============================================================================
void OptionsPanel::rebuildDeviceLists()
{
    if (deviceManager == nullptr)
        return;

    const auto& types = deviceManager->getAvailableDeviceTypes();
    const auto currentTypeName = deviceManager->getCurrentAudioDeviceType();

    // The boxes are cleared and selected without notification throughout. Otherwise their onChange
    // handlers would run and call this method again.
    driverBox.clear (juce::dontSendNotification);

    for (int i = 0; i < types.size(); ++i)
    {
        const auto name = types[i]->getTypeName();

        if (name.isEmpty())
            continue;

        // The id keeps the type's position even when a nameless type before it was skipped. With
        // the second of three types nameless the ids are 1 and 3, and driverChosen still finds the
        // right type.
        driverBox.addItem (name, i + 1);

        if (name == currentTypeName)
            driverBox.setSelectedId (i + 1, juce::dontSendNotification);
    }

    outputBox.clear (juce::dontSendNotification);

    if (auto* type = deviceManager->getCurrentDeviceTypeObject())
    {
        const auto names = type->getDeviceNames (false);
        // The default index may lie outside the list, for instance when there are no outputs; the
        // item then reads just "System default".
        const auto defaultIndex = type->getDefaultDeviceIndex (false);
        const auto defaultName = juce::isPositiveAndBelow (defaultIndex, names.size()) ? names[defaultIndex]
                                                                                       : juce::String();

        // Id 1 stands for the system default, so the first named device gets 2.
        outputBox.addItem (defaultName.isNotEmpty() ? "System default (" + defaultName + ")" : "System default", 1);
        outputBox.addSeparator();

        for (int i = 0; i < names.size(); ++i)
            if (names[i].isNotEmpty())
                outputBox.addItem (names[i], i + 2);

        // An empty stored name means that the output follows the system default.
        if (outputDeviceName.isEmpty())
        {
            outputBox.setSelectedId (1, juce::dontSendNotification);
        }
        else if (const auto index = names.indexOf (outputDeviceName); index >= 0)
        {
            outputBox.setSelectedId (index + 2, juce::dontSendNotification);
        }
        else
        {
            // A stored device that has gone stays visible as the selection instead of silently
            // turning into another. Its id must not meet a real one; ids are positions plus two,
            // so that holds below 998 outputs.
            outputBox.addSeparator();
            outputBox.addItem (outputDeviceName + " (not connected)", missingOutputId);
            outputBox.setSelectedId (missingOutputId, juce::dontSendNotification);
        }
    }

    rateBox.clear (juce::dontSendNotification);
    bufferBox.clear (juce::dontSendNotification);

    auto* device = deviceManager->getCurrentAudioDevice();

    // With no device open the rate and buffer boxes stay empty, because the choices come from the
    // device itself.
    if (device == nullptr)
        return;

    const auto currentRate = device->getCurrentSampleRate();
    const auto rates = device->getAvailableSampleRates();

    for (int i = 0; i < rates.size(); ++i)
    {
        rateBox.addItem (juce::String (juce::roundToInt (rates[i])) + " Hz", i + 1);

        // Drivers report rates such as 47999.6 for 48000: compare whole hertz.
        if (juce::roundToInt (rates[i]) == juce::roundToInt (currentRate))
            rateBox.setSelectedId (i + 1, juce::dontSendNotification);
    }

    const auto currentSize = device->getCurrentBufferSizeSamples();
    const auto sizes = device->getAvailableBufferSizes();

    for (int i = 0; i < sizes.size(); ++i)
    {
        // The delay of one buffer: 512 samples at 48000 Hz is 10.67 ms, shown as 10.7. A rate of
        // zero would divide by zero, so it shows 0.0.
        const auto ms = currentRate > 0.0 ? sizes[i] * 1000.0 / currentRate : 0.0;
        bufferBox.addItem (juce::String (sizes[i]) + " (" + juce::String (ms, 1) + " ms)", i + 1);

        if (sizes[i] == currentSize)
            bufferBox.setSelectedId (i + 1, juce::dontSendNotification);
    }
}

void OptionsPanel::rebuildMidiInputList()
{
    // Names and identifiers are parallel arrays indexed by list row. They are cleared and filled
    // together, and without a manager both stay empty.
    midiInputNames.clear();
    midiInputIds.clear();

    if (deviceManager != nullptr && midiInputDevices != nullptr)
    {
        for (const auto& device : midiInputDevices->getAvailableDevices())
        {
            midiInputNames.add (device.name);
            midiInputIds.add (device.identifier);
        }
    }

    // updateContent makes the list ask for the row count again. The repaint covers the case where
    // the count is the same but the names differ.
    midiInputList.updateContent();
    midiInputList.repaint();
}

void OptionsPanel::setAudioOutputDeviceName (const juce::String& name)
{
    // The same name again would cost a full rebuild for nothing.
    if (name == outputDeviceName)
        return;

    outputDeviceName = name;
    rebuildDeviceLists();
}

void OptionsPanel::setMidiOutputs (const juce::StringArray& names, const juce::StringArray& identifiers,
                                   const juce::String& currentIdentifier)
{
    // Must run parallel to names, since the position in one is used to look up the other when the
    // user picks a port.
    midiOutputIds = identifiers;
    midiOutBox.clear (juce::dontSendNotification);
    midiOutBox.addItem ("None", 1);

    if (! names.isEmpty())
        midiOutBox.addSeparator();

    // Nameless ports are skipped, but the rest keep their position plus two as id, so lookups in
    // midiOutputIds stay right.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            midiOutBox.addItem (names[i], i + 2);

    // An empty identifier selects "None". One that is not among the ports selects nothing, and the
    // box shows "No device".
    if (currentIdentifier.isEmpty())
        midiOutBox.setSelectedId (1, juce::dontSendNotification);
    else if (const auto index = identifiers.indexOf (currentIdentifier); index >= 0 && index < names.size()
                                                                          && names[index].isNotEmpty())
        midiOutBox.setSelectedId (index + 2, juce::dontSendNotification);
}

void OptionsPanel::setAudioInputDevices (const juce::StringArray& names, const juce::String& currentName)
{
    inputDeviceNames = names;
    inputBox.clear (juce::dontSendNotification);

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            inputBox.addItem (names[i], i + 1);

    // The first device with the current name wins when two share it. Without a match the box stays
    // unselected and shows "Default input".
    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i].isNotEmpty() && names[i] == currentName)
        {
            inputBox.setSelectedId (i + 1, juce::dontSendNotification);
            break;
        }
    }
}

void OptionsPanel::setAudioSources (std::vector<AudioSourceRow> sources)
{
    if (audioSourceModel == nullptr)
        return;

    // Compared before the move, because afterwards sources no longer has its rows.
    const auto countChanged = sources.size() != audioSourceModel->rows.size();
    audioSourceModel->rows = std::move (sources);
    audioSourceList.updateContent();
    audioSourceList.repaint();

    // The list's height follows the number of rows.
    if (countChanged)
        refresh();
}

//==============================================================================
void OptionsPanel::driverChosen()
{
    if (deviceManager == nullptr)
        return;

    const auto& types = deviceManager->getAvailableDeviceTypes();
    // Undoes the offset of one from rebuildDeviceLists. No selection gives -1, which the range
    // test rejects.
    const auto index = driverBox.getSelectedId() - 1;

    if (! juce::isPositiveAndBelow (index, types.size()))
        return;

    const auto name = types[index]->getTypeName();

    // A callback, when set, takes over the switch completely; the manager is changed here just in
    // its absence.
    if (onAudioDriverChanged != nullptr)
        onAudioDriverChanged (name);
    else
        deviceManager->setCurrentAudioDeviceType (name, true);

    // Outputs, rates and buffer sizes belong to the driver, so they have to be read again after
    // the switch.
    rebuildDeviceLists();
}

void OptionsPanel::outputChosen()
{
    const auto id = outputBox.getSelectedId();

    if (id <= 0)
        return;

    // The missing device's item carries the suffix " (not connected)", so its text must not become
    // the stored name. Choosing it leaves outputDeviceName as it is.
    if (id == 1)
        outputDeviceName = {};
    else if (id != missingOutputId)
        outputDeviceName = outputBox.getText();

    // An empty name tells the receiver to use the system default.
    callIfSet (onOutputDeviceChanged, outputDeviceName);
    rebuildDeviceLists();
}

void OptionsPanel::rateChosen()
{
    auto* device = deviceManager != nullptr ? deviceManager->getCurrentAudioDevice() : nullptr;

    if (device == nullptr)
        return;

    // Read again from the device; the id from the box is a position in this list, so id 3 means
    // rates[2].
    const auto rates = device->getAvailableSampleRates();
    const auto index = rateBox.getSelectedId() - 1;

    if (! juce::isPositiveAndBelow (index, rates.size()))
        return;

    // Starting from the current setup changes the rate and leaves the other settings as they are.
    auto setup = deviceManager->getAudioDeviceSetup();
    // Takes the device's own value and not the rounded one on the label, so a rate such as 47999.6
    // is requested exactly.
    setup.sampleRate = rates[index];
    // The manager returns an empty string on success and a message otherwise.
    const auto error = deviceManager->setAudioDeviceSetup (setup, true);

    // The rebuilt lists show what the device runs at now.
    if (error.isNotEmpty())
        logLine ("Options: the audio device refused the sample rate " + juce::String (juce::roundToInt (rates[index]))
                 + " Hz: " + error);

    rebuildDeviceLists();
}

void OptionsPanel::bufferChosen()
{
    auto* device = deviceManager != nullptr ? deviceManager->getCurrentAudioDevice() : nullptr;

    if (device == nullptr)
        return;

    const auto sizes = device->getAvailableBufferSizes();
    // The id is the position plus one, as for the rate. The range test also covers a size list
    // that has become shorter since the box was filled.
    const auto index = bufferBox.getSelectedId() - 1;

    if (! juce::isPositiveAndBelow (index, sizes.size()))
        return;

    auto setup = deviceManager->getAudioDeviceSetup();
    setup.bufferSize = sizes[index];
    const auto error = deviceManager->setAudioDeviceSetup (setup, true);

    if (error.isNotEmpty())
        logLine ("Options: the audio device refused the buffer size " + juce::String (sizes[index]) + " samples: "
                 + error);

    // Runs after a refusal as well, so the box goes back to the size in use. The times in
    // milliseconds are computed anew too.
    rebuildDeviceLists();
}

//==============================================================================
int OptionsPanel::getNumRows()
{
    // Counts MIDI inputs; the audio source list gets its rows from its own model.
    return midiInputNames.size();
}

void OptionsPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A list box may ask to paint rows past the last one, so the row is checked before the arrays
    // are read.
    if (! juce::isPositiveAndBelow (row, midiInputNames.size()))
        return;

    const auto& name = midiInputNames[row];
    const auto& identifier = midiInputIds[row];
    // The state is asked for at paint time and not stored, so a repaint is enough to show a
    // change.
    const auto listening = queryMidiInputListening (identifier, name);
    const auto silenced = queryMidiInputSilenced (identifier, name);

    const auto box = midiInputCheckBoxArea (width, height).toFloat();
    g.setColour (listening ? ThemePalette::accent : ThemePalette::outline);
    g.drawRoundedRectangle (box, 1.0f, 1.4f);

    if (listening)
        drawCheckTick (g, box, ThemePalette::accent);

    g.setColour (listening ? ThemePalette::textPrimary : ThemePalette::textSecondary);
    g.setFont (uiFont (13.0f, 400));
    g.drawText (name, midiInputNameArea (width, height), juce::Justification::centredLeft, true);

    const auto speaker = midiInputSpeakerArea (width, height);
    // Leaves 4 pixels at the sides and 6 above and below: a speaker area 24 wide in a row 28 high
    // gives a glyph of 16 by 16.
    const juce::Rectangle<int> glyphBox (speaker.getX() + 4, 6, juce::jmax (0, speaker.getWidth() - 8),
                                         juce::jmax (0, height - 12));
    // An input that is not listening gets a faint speaker whatever its silenced state. Among
    // listening inputs the accent colour marks the silenced ones.
    const auto glyphColour = listening ? (silenced ? ThemePalette::accent : ThemePalette::textSecondary)
                                       : ThemePalette::scrollbarThumb.withMultipliedAlpha (0.45f);
    drawSpeakerGlyph (g, glyphBox.toFloat(), glyphColour, silenced);
}

void OptionsPanel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (deviceManager == nullptr || ! juce::isPositiveAndBelow (row, midiInputNames.size()))
        return;

    // These are copies, not references as in paintListBoxItem: a callback that leads to
    // rebuildMidiInputList would clear the arrays while the strings are still in use.
    const auto name = midiInputNames[row];
    const auto identifier = midiInputIds[row];
    const auto listening = queryMidiInputListening (identifier, name);

    // The list delivers the event in the row's own coordinates.
    const auto position = event.getPosition();
    const auto width = midiInputList.getVisibleRowWidth();
    const auto height = midiInputList.getRowHeight();

    // The speaker zone is tested first. A click there on an input that is not listening does
    // nothing, and does not switch the input on either.
    if (isInMidiInputSpeakerZone (position.x, position.y, width, height))
    {
        if (listening && onMidiInputSilencedChanged != nullptr)
            onMidiInputSilencedChanged (juce::MidiDeviceInfo (name, identifier), ! queryMidiInputSilenced (identifier, name));
    }
    else if (onMidiInputEnabledChanged != nullptr)
    {
        // The rest of the row works as the check box and asks for the opposite of the state read
        // above. With a callback set, the manager is not touched here.
        onMidiInputEnabledChanged (identifier, ! listening);
    }
    else if (deviceManager != nullptr)
    {
        deviceManager->setMidiInputDeviceEnabled (identifier, ! listening);
    }

    // The rows query their state when painted, so the result of the click shows up with this
    // repaint.
    midiInputList.repaint();
}
