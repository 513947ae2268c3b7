#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace tonefold::test
{
/** Another X client, on a display connection of its own, that asks a selection's owner for its
    content the way a file manager or a text field does. (Xlib's macros stay in the .cpp: they
    clash with the test framework's names.) */
class SelectionRequestor final
{
public:
    struct Answer
    {
        bool given = false;        // false: the owner refused the target (or never answered)
        std::string bytes;         // 8-bit data as sent; atoms by name, one per line; a number as text
        std::string type;          // the property's type, by name
    };

    SelectionRequestor();
    ~SelectionRequestor();

    bool isConnected() const noexcept { return display != nullptr; }

    /** Asks the owner of the selection for the target and waits (up to ten seconds) for its answer. */
    Answer request (const juce::String& selection, const juce::String& target);

    /** Takes the selection, as another program's copy does. */
    void takeSelection (const juce::String& selection);

private:
    unsigned long atom (const juce::String& name) const;
    std::string nameOf (unsigned long atom) const;

    void* display = nullptr;
    unsigned long window = 0, property = 0;
};
} // namespace tonefold::test
