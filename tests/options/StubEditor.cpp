/*
 * Fills an options panel's callback block with recording lambdas, so that a test can drive the
 * panel and compare what it reported. The constructor sends each member through bind, which notes
 * its name and offset and installs a lambda; when that runs, its arguments pass through the toVar
 * overloads into record, which appends to calls and then runs onCall. The text form is made later
 * by describe, when a test asks for it. The lambdas capture the stub itself, so it must stay alive
 * and at the same address while the panel can still call them.
 */
#include "StubEditor.h"

#include <type_traits>

namespace tonefold::test
{
namespace
{
    // These overloads must stay above listToVar: for elements such as int or juce::File, its toVar
    // call finds only overloads declared before it.
    juce::var toVar (bool value)                            { return value; }
    juce::var toVar (int value)                             { return value; }
    // Widening keeps the float's own error, so 0.1f is held as about 0.1000000015; the rounding in
    // describe hides that tail.
    juce::var toVar (float value)                           { return (double) value; }
    juce::var toVar (juce::uint32 argb)                     { return toHexString (argb); }
    juce::var toVar (const juce::String& text)              { return text; }
    juce::var toVar (const AccentPaint& paint)              { return paint.toString(); }
    juce::var toVar (const juce::File& file)                { return file.getFullPathName(); }
    juce::var toVar (const SavedGradient& gradient)         { return gradient.id; }
    juce::var toVar (const ChordDefinition& definition)     { return definition.id; }

    juce::var toVar (const juce::MidiDeviceInfo& device)
    {
        return juce::Array<juce::var> { device.name, device.identifier };
    }

    // An empty list still becomes an array var, so it prints as [] and not as an empty string.
    template <typename List>
    juce::var listToVar (const List& list)
    {
        juce::Array<juce::var> items;

        for (const auto& item : list)
            items.add (toVar (item));

        return items;
    }

    template <typename Item>
    juce::var toVar (const std::vector<Item>& list)         { return listToVar (list); }

    template <typename Item>
    juce::var toVar (const juce::Array<Item>& list)         { return listToVar (list); }

    // Lists recurse, so a MIDI device inside a list prints as a bracketed pair within the outer
    // brackets.
    juce::String describe (const juce::var& value)
    {
        if (value.isBool())
            return (bool) value ? "true" : "false";

        if (value.isInt() || value.isInt64())
            return value.toString();

        if (value.isDouble())
        {
            // Four decimals are more than any control here resolves; trailing zeros go.
            auto text = juce::String ((double) value, 4);

            // The test for a point ends the loop once the point itself has gone: 10.0 goes from
            // "10.0000" to "10." to "10" and keeps its last zero, while 0.5 stops at "0.5".
            while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
                text = text.dropLastCharacters (1);

            return text;
        }

        if (auto* items = value.getArray())
        {
            juce::StringArray parts;

            for (const auto& item : *items)
                parts.add (describe (item));

            return "[" + parts.joinIntoString (", ") + "]";
        }

        return value.toString().quoted();
    }
}

juce::String StubEditor::Call::text() const
{
    juce::StringArray parts;

    for (const auto& argument : arguments)
        parts.add (describe (argument));

    return name + " (" + parts.joinIntoString (", ") + ")";
}

// Result and Args are deduced from the member, which lets one template serve callbacks of
// different signatures.
template <typename Result, typename... Args>
void StubEditor::bind (std::function<Result (Args...)>& member, const char* name, std::function<Result()> answer)
{
    boundNames.add (name);
    // Measured in bytes from the start of the callback block, not from the panel object.
    boundOffsets.push_back (reinterpret_cast<const char*> (&member) - reinterpret_cast<const char*> (&block));

    // The lambda keeps the bare name pointer, so the name must outlive it; the string literals
    // passed by the constructor do.
    member = [this, name, answer] (Args... args) -> Result
    {
        // Recording comes before answering, so an onCall handler can still change an answer member
        // and the query returns the new value.
        record (name, { toVar (args)... });

        // Void callbacks are bound without an answer, and calling an empty std::function would
        // throw, so this branch is dropped for them.
        if constexpr (! std::is_void_v<Result>)
            return answer();
    };
}

void StubEditor::record (const char* name, juce::Array<juce::var> arguments)
{
    calls.push_back ({ name, std::move (arguments) });

    // The handler gets a reference into calls, which is good only until calls grows or is cleared,
    // for example when the handler makes the panel report again.
    if (onCall != nullptr)
        onCall (calls.back());
}

// Binding replaces whatever the members held before, and anything the panel reported earlier is
// not in calls.
StubEditor::StubEditor (OptionsPanel& panel)
    : block (panel)
{
    auto& p = block;

    // In declaration order: a test checks that this walks the whole block.
    bind (p.onThemeModeChanged, "onThemeModeChanged");
    bind (p.onAccentColourChanged, "onAccentColourChanged");
    bind (p.onBackdropColourChanged, "onBackdropColourChanged");
    bind (p.onTransparentBackgroundChanged, "onTransparentBackgroundChanged");
    bind (p.onEnterFocusMode, "onEnterFocusMode");
    bind (p.onResetStuckNotes, "onResetStuckNotes");
    bind (p.onMidiInputEnabledChanged, "onMidiInputEnabledChanged");
    // Result is named here because it cannot be deduced from a lambda passed as the answer. The
    // lambda reads the member at call time, so a test may change listeningAnswer after
    // construction.
    bind<bool> (p.isMidiInputListening, "isMidiInputListening", [this] { return listeningAnswer; });
    bind<bool> (p.isMidiInputSilenced, "isMidiInputSilenced", [this] { return silencedAnswer; });
    bind (p.onMidiInputSilencedChanged, "onMidiInputSilencedChanged");
    bind (p.onLiveOutputEnabledChanged, "onLiveOutputEnabledChanged");
    bind (p.onLiveOutputAlphaModeChanged, "onLiveOutputAlphaModeChanged");
    bind (p.onBackdropPictureChanged, "onBackdropPictureChanged");
    bind (p.onBackdropFitChanged, "onBackdropFitChanged");
    bind (p.onBackdropDimChanged, "onBackdropDimChanged");
    bind (p.onSavedColoursChanged, "onSavedColoursChanged");
    bind (p.onAccentPaintChanged, "onAccentPaintChanged");
    bind (p.onSavedGradientsChanged, "onSavedGradientsChanged");
    bind (p.onGlowEnabledChanged, "onGlowEnabledChanged");
    bind (p.onGlowAmountChanged, "onGlowAmountChanged");
    bind (p.onMeterGradientChanged, "onMeterGradientChanged");
    bind (p.onInterfaceFontChanged, "onInterfaceFontChanged");
    bind (p.onMidiOutChanged, "onMidiOutChanged");
    bind (p.onSourceEnabledChanged, "onSourceEnabledChanged");
    bind (p.onSourceGainChanged, "onSourceGainChanged");
    bind (p.onSourceTracksChanged, "onSourceTracksChanged");
    bind (p.onSourceMonoChanged, "onSourceMonoChanged");
    bind (p.onInputDeviceChanged, "onInputDeviceChanged");
    bind (p.onOutputDeviceChanged, "onOutputDeviceChanged");
    bind (p.onAudioDriverChanged, "onAudioDriverChanged");
    bind (p.onSustainPedalChanged, "onSustainPedalChanged");
    bind (p.onHoldLastChordChanged, "onHoldLastChordChanged");
    bind (p.onHoldLabelOnlyChanged, "onHoldLabelOnlyChanged");
    bind (p.onFadeHeldNotesChanged, "onFadeHeldNotesChanged");
    bind (p.onKeepBassNoteChanged, "onKeepBassNoteChanged");
    bind (p.onChordDefinitionsChanged, "onChordDefinitionsChanged");
    bind (p.onChordCaptureArmed, "onChordCaptureArmed");
    bind (p.onStatusBarVisibleChanged, "onStatusBarVisibleChanged");
    bind (p.onStatusBarItemChanged, "onStatusBarItemChanged");
    bind (p.onWidgetFontChanged, "onWidgetFontChanged");
    bind (p.onFollowMidiFileTempoChanged, "onFollowMidiFileTempoChanged");
    bind (p.onNoteNamesChanged, "onNoteNamesChanged");
    bind (p.onUiSizeChanged, "onUiSizeChanged");
    bind (p.onCanvasGutterChanged, "onCanvasGutterChanged");
    bind (p.onToggleAudioRecording, "onToggleAudioRecording");
    // Returns no files until a test fills clipFilesAnswer.
    bind<juce::Array<juce::File>> (p.getClipFilesForDrag, "getClipFilesForDrag", [this] { return clipFilesAnswer; });
    bind (p.onClipFilesDragged, "onClipFilesDragged");
    bind (p.onClipLengthChanged, "onClipLengthChanged");
    bind (p.onRecordBitDepthChanged, "onRecordBitDepthChanged");
    bind (p.onCopyToClipboardChanged, "onCopyToClipboardChanged");
    bind (p.onChooseRecordingsFolder, "onChooseRecordingsFolder");
    bind (p.onRevealRecordingsFolder, "onRevealRecordingsFolder");
    bind (p.onToggleVideoRecording, "onToggleVideoRecording");
    bind (p.onVideoResolutionChanged, "onVideoResolutionChanged");
    bind (p.onVideoFrameRateChanged, "onVideoFrameRateChanged");
    bind (p.onVideoFormatChanged, "onVideoFormatChanged");
    bind (p.onVideoAlphaChanged, "onVideoAlphaChanged");
    bind (p.onVideoAlphaCodecChanged, "onVideoAlphaCodecChanged");
    bind (p.onVideoMaxSizeChanged, "onVideoMaxSizeChanged");
    bind (p.onVideoTargetLengthChanged, "onVideoTargetLengthChanged");
    bind (p.onChooseVideoFolder, "onChooseVideoFolder");
    bind (p.onRevealVideoFolder, "onRevealVideoFolder");
    bind (p.onCaptureSyncChanged, "onCaptureSyncChanged");
    bind (p.onCheckForUpdates, "onCheckForUpdates");
    bind (p.onReportBug, "onReportBug");
    bind (p.onClose, "onClose");
}

juce::StringArray StubEditor::texts() const
{
    juce::StringArray result;

    for (const auto& call : calls)
        result.add (call.text());

    return result;
}

// Returns copies matched by exact name, so they survive a later clear; a member that was not
// called gives an empty vector.
std::vector<StubEditor::Call> StubEditor::callsTo (const juce::String& name) const
{
    std::vector<Call> result;

    for (const auto& call : calls)
        if (call.name == name)
            result.push_back (call);

    return result;
}
} // namespace tonefold::test
