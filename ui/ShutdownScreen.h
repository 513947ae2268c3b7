#pragma once

#include <JuceHeader.h>

/** Tearing the editor down can take a noticeable time (recorders, hosted plug-ins), so its
    destructor covers the window with an opaque "Shutting down..." panel: the user never sees
    half-destroyed content. At most one panel exists per process; it stays until the process
    ends (the framework deletes it at shutdown). Message thread only. */
class ShutdownScreen final
{
public:
    ShutdownScreen() = delete;

    /** The opaque panel, an always-on-top window that takes neither clicks nor keys. */
    class Panel final : public juce::Component,
                        private juce::DeletedAtShutdown
    {
    public:
        Panel();
        ~Panel() override;

        void paint (juce::Graphics&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
    };

    /** Covers the screen rectangle and paints at once (the message loop does not run again before
        the teardown ends). Nothing when the rectangle is empty, when another application owns the
        foreground, or when a panel already exists. */
    static void show (juce::Rectangle<int> screenArea);

    /** The panel of this process, or null. */
    static Panel* getPanel();

    /** Deletes the panel, so that each test starts without one. */
    static void removeForTesting();
};
