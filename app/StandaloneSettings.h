#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** The application's own settings file (the device setup, the processor's state, the window's
    place), in the framework's properties format so files of earlier runs stay readable, but read
    the way the program reads its own files: a regular file of at most maxFileBytes, opened
    without waiting, its text (and the device setup inside it) read with the program's XML
    reader. A file that cannot be read or is not such a file is moved aside as "<name>.bad" with
    one log line, and every setting starts from its default. Values that are XML are kept as the
    framework writes them, so the framework's own reader of such a value only ever sees its own
    output. Changes are written a few seconds after they are made, and when it goes. */
class StandaloneSettings final : public juce::PropertySet,
                                 private juce::Timer
{
public:
    explicit StandaloneSettings (const juce::File& file);
    ~StandaloneSettings() override;

    /** ~/.config/Tonefold.settings, where the framework's standalone application keeps it. */
    static juce::File defaultFile();

    /** Writes the file when something changed since it was read or last written; false when a
        needed write failed. */
    bool saveIfNeeded();
    bool save();
    bool needsToBeSaved() const;

    const juce::File& getFile() const noexcept { return file; }

    /** The largest settings file read: a processor state and a device setup, far below this. */
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

    /** How long after a change the file is written. */
    static constexpr int saveDelayMs = 3000;

private:
    void propertyChanged() override;
    void timerCallback() override;

    void load();

    const juce::File file;
    bool needsWriting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettings)
};
