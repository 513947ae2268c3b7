#include "editor/TonefoldEditor.h"

#include "diagnostics/DiagnosticsSnapshot.h"
#include "log/CrashHistory.h"
#include "log/Log.h"
#include "processor/StandaloneHooks.h"

//==============================================================================
// The bug-report panel and the diagnostics it sends.

void TonefoldEditor::attachBugReportDialog()
{
    // Asked on the message thread when Send is pressed, after the fields have passed their checks.
    bugReportDialog.systemInfoProvider = [this] { return buildDiagnosticsSnapshot(); };
    addChildComponent (bugReportDialog);
}

void TonefoldEditor::openBugReport (const juce::String& descriptionPreFill)
{
    bugReportDialog.setBounds (getLocalBounds());
    bugReportDialog.show ({}, descriptionPreFill);
}

void TonefoldEditor::offerCrashReport()
{
    promptDialog.onConfirm = [this] { openBugReport ("Tonefold closed unexpectedly. What I was doing just before: "); };
    promptDialog.onDismiss = nullptr;
    promptDialog.showConfirm ("Tonefold closed unexpectedly",
                              "The last session ended without closing properly. Send a bug report about it?",
                              "Report it", "Not now");
    promptDialog.setBounds (getLocalBounds());
    promptDialog.toFront (false);
}

void TonefoldEditor::takeCrashReportOffer()
{
    // The card waits for the window's final size, and for any card already showing.
    if (! isStandaloneEditor() || ! sizeSettled || promptDialog.isVisible() || bugReportDialog.isVisible())
        return;

    if (processor.takeCrashReportOffer())
    {
        logLine ("Offering a report of the unexpected quit.");
        offerCrashReport();
    }
}

juce::DynamicObject::Ptr TonefoldEditor::buildDiagnosticsSnapshot()
{
    DiagnosticsSources sources;
    sources.processor = &processor;
    sources.layoutName = activePresetName;
    sources.editorWidth = getWidth();
    sources.editorHeight = getHeight();
    sources.sourceMode = sourceMode;

    // The name is read under the hosted instrument's lock.
    if (processor.externalInstrument.hasPlugin())
        sources.hostedPlugin = processor.externalInstrument.getPluginName();

    // The audio device belongs to the application; a host keeps its own.
    if (isStandaloneEditor())
        sources.deviceManagerHook = standaloneDeviceManager;

    sources.midiInputs = midiInputSelection.getAvailableMidiInputs();
    sources.isMidiInputListening = [this, inputs = sources.midiInputs] (const juce::String& identifier)
    {
        for (const auto& input : inputs)
            if (input.identifier == identifier)
                return midiInputSelection.isMidiInputListening (input);

        return false;
    };

    sources.recentCrashes = CrashHistory::toJson();

    return makeDiagnosticsSnapshot (sources);
}
