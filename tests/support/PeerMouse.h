#pragma once

#include <JuceHeader.h>

namespace tonefold::test
{
/** Plays a mouse through the window peer of a component on the desktop, so events take the
    framework's own route: hit testing, components that take no clicks, mouse listeners, enter and
    exit, double clicks. Positions are in the top-level component's coordinates. Each event is
    10 ms after the one before (a press and release within 300 ms and 4 px is a click). */
class PeerMouse final
{
public:
    explicit PeerMouse (juce::Component& topLevel) : component (topLevel)
    {
        jassert (topLevel.getPeer() != nullptr);
    }

    void move (juce::Point<float> position)                       { send (position, {}); }
    void down (juce::Point<float> position, juce::ModifierKeys mods = leftButton)  { send (position, mods); }
    void drag (juce::Point<float> position, juce::ModifierKeys mods = leftButton)  { send (position, mods); }
    void up (juce::Point<float> position)                         { send (position, {}); }

    void click (juce::Point<float> position, juce::ModifierKeys mods = leftButton)
    {
        move (position);
        down (position, mods);
        up (position);
    }

    void doubleClick (juce::Point<float> position)
    {
        click (position);
        click (position);
    }

    /** Leaves a gap longer than a double click, so the next press starts a new click count. */
    void pause()                                                  { time += 1000; }

    static inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
    static inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

private:
    void send (juce::Point<float> position, juce::ModifierKeys mods)
    {
        if (auto* peer = component.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
        time += 10;
    }

    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace tonefold::test
