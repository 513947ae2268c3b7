#pragma once

#include "options/OptionsPanel.h"

#include <functional>
#include <vector>

namespace tonefold::test
{
/** Stands in for the editor behind an options panel: it assigns every callback member and records
    each call with its arguments, in order.

    Arguments are kept as vars: bools, ints and floats as numbers, strings as strings, ARGB colours
    as eight hex digits ("FFFF5B5B"), an accent paint as its text form, files as full paths, a MIDI
    device as [name, identifier], gradients and chord definitions by id, lists as arrays. Call::text
    reads as the call would be written: onHoldLastChordChanged (true).

    The three queries answer from the members below and are recorded like the others. */
class StubEditor final
{
public:
    struct Call
    {
        juce::String name;
        juce::Array<juce::var> arguments;

        /** "onSourceGainChanged (2, 0.5)", strings in double quotes, lists in brackets. */
        juce::String text() const;
    };

    /** Assigns every callback member of the panel; the panel must outlive the stub's use. */
    explicit StubEditor (OptionsPanel& panel);

    std::vector<Call> calls;

    /** Runs after each call is recorded, for tests that look at the panel at that moment. */
    std::function<void (const Call&)> onCall;

    // What the queries answer.
    bool listeningAnswer = true;
    bool silencedAnswer = false;
    juce::Array<juce::File> clipFilesAnswer;

    /** Every call so far as text, oldest first. */
    juce::StringArray texts() const;

    /** The calls of one member. */
    std::vector<Call> callsTo (const juce::String& name) const;

    void clear() { calls.clear(); }

    /** The members in the order they were assigned, with their offsets in the callback block;
        tests read the block's shape from them. */
    juce::StringArray boundNames;
    std::vector<std::ptrdiff_t> boundOffsets;

private:
    template <typename Result, typename... Args>
    void bind (std::function<Result (Args...)>& member, const char* name, std::function<Result()> answer = {});

    void record (const char* name, juce::Array<juce::var> arguments);

    OptionsPanelCallbacks& block;
};
} // namespace tonefold::test
