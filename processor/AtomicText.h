#pragma once

#include <juce_core/juce_core.h>

/** A text setting that one thread may replace while another reads it (for example the state writer
    on a host thread while the message thread changes the setting). Readers get a whole copy, never
    a half-written one. Not for the audio thread: copies allocate. */
class AtomicText final
{
public:
    AtomicText() = default;
    AtomicText (const juce::String& initial) : text (initial) {}

    AtomicText& operator= (const juce::String& newText)
    {
        set (newText);
        return *this;
    }

    void set (const juce::String& newText)
    {
        juce::String old (newText);
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (text, old);
        }
        // The previous text is released here, outside the lock.
    }

    juce::String get() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return text;
    }

    operator juce::String() const { return get(); }

    bool isEmpty() const { return get().isEmpty(); }

private:
    mutable juce::SpinLock lock;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtomicText)
};
