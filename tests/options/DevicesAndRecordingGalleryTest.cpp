/*
 * Renders the devices page and the audio recording page for modes 0 and 1 at widths 820 and 660,
 * and saves a picture of each state. Each combination builds a fresh panel, so nothing carries
 * over to the next one. Within a combination the states build on each other, so the order of the
 * setters decides what a picture shows. The pictures are meant for looking at; only a few
 * expectations check the outcome.
 */
#include "DevicesPageHarness.h"

#include "support/Gallery.h"
#include "support/TempFolder.h"

using namespace tonefold::test;

namespace
{
    juce::String pictureName (const char* page, int mode, int width, const char* state)
    {
        // For example, page "devices", mode 0, width 820 and state "plugin" give
        // "options-devices-dark-820-plugin.png". A new varying value must go into the name too, or
        // two pictures would share it.
        return juce::String ("options-") + page + "-" + (mode == 0 ? "dark-" : "light-") + juce::String (width) + "-"
               + state + ".png";
    }

    void fillDevicesPage (OptionsPanel& panel)
    {
        panel.setMidiOutputs ({ "USB MIDI Out", "Synth Module" }, { "out-1", "out-2" }, "out-2");
        panel.setAudioInputDevices ({ "Built-in Mic", "USB Audio In" }, "USB Audio In");
        auto rows = sampleSourceRows();
        // The rows are a copy, so locking the third one here does not affect other users of the
        // sample.
        rows[2].tracksLocked = true;
        panel.setAudioSources (rows);
    }
}

TEST (DevicesAndRecordingGalleryTest, DevicesPageStandaloneAndPlugIn)
{
    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (width));
            std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
            types.push_back (outputType ("ALSA", { "Speakers", "HDMI Output" }));
            types.push_back (outputType ("JACK", { "system" }));
            auto manager = makeDeviceManager (std::move (types));

            DevicesPanelSetUp setUp (width, 640, mode);
            auto& panel = setUp.panel;
            setUp.midiInputs->plugIn ("Keystation 49", "midi-1");
            setUp.midiInputs->plugIn ("nanoPAD2", "midi-2");
            setUp.midiInputs->plugIn ("Virtual Keyboard", "midi-3");

            MidiInputAnswers answers;
            // One input listens, one listens but is silenced and one is off, so a single picture
            // shows three row states. The installed queries point at this object, so it must live
            // as long as the panel is drawn.
            answers.listening = { { "midi-1", true }, { "midi-2", true }, { "midi-3", false } };
            answers.silenced = { { "midi-2", true } };
            answers.install (panel);

            panel.selectPage (OptionsPageId::devices);
            // Taken before a device manager is set, because a panel without one shows the
            // plug-in's shorter page.
            saveGallerySnapshot (panel, pictureName ("devices", mode, width, "plugin"), 1.0f);

            panel.setDeviceManager (manager.get());
            panel.setAudioOutputDeviceName ("USB Headphones");
            fillDevicesPage (panel);
            saveGallerySnapshot (panel, pictureName ("devices", mode, width, "standalone"), 1.0f);

            // The content height is more than the view can scroll, and the viewport limits it to
            // the last position, which shows the bottom of the page.
            panel.viewport.setViewPosition (0, panel.content.getHeight());
            saveGallerySnapshot (panel, pictureName ("devices", mode, width, "standalone-scrolled"), 1.0f);

            EXPECT_TRUE (panel.midiInputList.isVisible());
            EXPECT_TRUE (panel.audioSourceList.isVisible());
            panel.setDeviceManager (nullptr);
        }
    }
}

TEST (DevicesAndRecordingGalleryTest, AudioRecordingPageIdleAndRecording)
{
    TempFolder folder;
    const auto takeFolder = folder.get().getChildFile ("Music").getChildFile ("Tonefold Recordings");
    takeFolder.createDirectory();
    const auto take = takeFolder.getChildFile ("Tonefold Recording 2026-12-14 01-30-00_T1.wav");
    // The take only has to exist as a file; its four letters are not playable audio.
    ASSERT_TRUE (take.replaceWithText ("RIFF"));

    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (width));
            DevicesPanelSetUp setUp (width, 640, mode);
            auto& panel = setUp.panel;
            panel.selectPage (OptionsPageId::audioRecording);
            panel.setGrabClipSeconds (15, 24, "~/Music/Tonefold Recordings");
            panel.setRecordTrackSummary ({ 0 });
            panel.setCaptureSync (42);
            panel.setAudioRecordingState (false);
            saveGallerySnapshot (panel, pictureName ("audio-recording", mode, width, "idle"), 1.0f);

            // The small texts up close, where their middle dots must read as dots.
            if (width == 820)
                saveGallerySnapshot (panel.takeLineLabel, pictureName ("audio-recording-take-line", mode, width, "idle"), 3.0f);

            panel.setAudioRecordingState (true);
            panel.setLastTake (take, 1);
            panel.setRecordTrackSummary ({ 0, 1 });
            panel.setCopyToClipboard (true);
            panel.setGrabClipSeconds (30, 32, takeFolder.getFullPathName());
            saveGallerySnapshot (panel, pictureName ("audio-recording", mode, width, "recording"), 1.0f);

            panel.viewport.setViewPosition (0, panel.content.getHeight());
            saveGallerySnapshot (panel, pictureName ("audio-recording", mode, width, "recording-scrolled"), 1.0f);
        }
    }
}
