/*
 * Links the editor's instrument controls to the processor's instruments, in both directions. A
 * menu is built from a list and shown asynchronously; its result comes back as an id, which a
 * handler turns into a change of sound source, a scan, the plug-in's window or a choice from that
 * same list. The other way, the callbacks set in assignProcessorCallbacks report loads, scans and
 * notices so that the controls follow. Scan progress is kept in scanStatus, from which the plug-in
 * menu is built.
 */
#include "editor/TonefoldEditor.h"

#include "log/Log.h"

namespace
{
// How long a notice of the hosted-instrument holder stays on screen.
constexpr int noticeDurationMs = 3000;
} // namespace

//==============================================================================
// The instrument and plug-in menus, the scan status, the hosted plug-in window and the callbacks of
// the processor's instruments.

void TonefoldEditor::assignProcessorCallbacks()
{
    // Each captures only this editor; the destructor clears them before the editor goes.
    processor.sampledInstrument.onLoadFinished = [this] (const juce::String&, bool) { updateInstrumentButton(); };

    auto& external = processor.externalInstrument;
    external.onScanFinished = [this] { updateSelectPluginButton(); };
    external.onPluginLoaded = [this]
    {
        updateSelectPluginButton();
        updateInstrumentButton();
        resized();
        markLayoutChanged();
    };

    // No window may still show the editor of a plug-in that is about to go.
    external.onBeforeUnload = [this]
    {
        // The window owns the plug-in's editor, so this reset destroys that editor while the
        // plug-in still exists; a JUCE editor must not outlive its processor.
        hostedPluginWindow.reset();
        openPluginButton.setEnabled (false);
    };
    external.onNotice = [this] (const juce::String& message) { handleInstrumentNotice (message); };
    external.onScanProgress = [this] (int done, int total, const juce::String& inFlight) { handleScanProgress (done, total, inFlight); };
}

// Starts nothing once a scan has completed or while one is running, so a repeated call is
// harmless.
void TonefoldEditor::startFirstPluginScan()
{
    auto& external = processor.externalInstrument;

    if (external.isScannerHelperPresent() && ! external.isScanCompleted() && ! external.isScanning())
        external.startScan (ScanMode::fast);
}

//==============================================================================
void TonefoldEditor::showInternalInstrumentMenu()
{
    const auto entries = listInternalInstruments (processor.instrumentSearchFolders());
    juce::StringArray names, ids;

    for (const auto& entry : entries)
    {
        names.add (entry.name);
        ids.add (entry.id);
    }

    const auto menu = sourcemenus::buildInternalInstrumentMenu (instrumentKindSwitch.isVisible(), pluginMode, names, ids,
                                                                processor.internalInstrument.get());
    // The menu answers after this method has returned. The pointer turns null if the editor is
    // deleted by then, and the copied entries keep the id's index on the instrument that was
    // shown.
    SafePointer<TonefoldEditor> safeThis (this);

    showMenuAsync (menu, instrumentButton, [safeThis, entries] (int id)
    {
        if (safeThis != nullptr)
            safeThis->handleInternalInstrumentMenuResult (id, entries);
    });
}

void TonefoldEditor::handleInternalInstrumentMenuResult (int id, const juce::Array<InternalInstrumentInfo>& entries)
{
    using namespace sourcemenus;

    if (id == internalSynthId || id == externalPluginId)
    {
        // The mode is the id's distance from internalSynthId: 0 for that id, and 1 for
        // externalPluginId as long as the two are consecutive. followSoundSource sets pluginMode
        // from processor.soundSource on the next tick, so the choice lasts only if the two agree
        // by then.
        pluginMode = id - internalSynthId;
        updateSourceStatus();
        markLayoutChanged();
        return;
    }

    // firstInstrumentId + 2, for example, is the third entry; an id outside the list changes
    // nothing.
    const auto index = id - firstInstrumentId;

    if (id < firstInstrumentId || ! juce::isPositiveAndBelow (index, entries.size()))
        return;

    processor.setInternalInstrument (entries.getReference (index).id);
    updateInstrumentButton();
    markLayoutChanged();
}

void TonefoldEditor::showInstrumentMenu()
{
    // The result acts on this copy, so a scan that replaces the list meanwhile cannot change which
    // plug-in the chosen item names.
    const auto choices = pluginChoices;
    juce::StringArray names;

    for (const auto& choice : choices)
        names.add (choice.name);

    auto& external = processor.externalInstrument;
    const auto menu = sourcemenus::buildPluginMenu (pluginMode, names, external.getPluginName(), external.hasPlugin(), scanStatus);
    SafePointer<TonefoldEditor> safeThis (this);

    showMenuAsync (menu, pluginButton, [safeThis, choices] (int id)
    {
        if (safeThis != nullptr)
            safeThis->handlePluginMenuResult (id, choices);
    });
}

void TonefoldEditor::handlePluginMenuResult (int id, const juce::Array<juce::PluginDescription>& choices)
{
    using namespace sourcemenus;

    switch (id)
    {
        case internalSynthId:
        case externalPluginId:
            pluginMode = id - internalSynthId;
            updateSourceStatus();
            markLayoutChanged();
            return;

        case openPluginEditorId:  openHostedPluginWindow(); return;
        case rescanId:            processor.externalInstrument.startScan (ScanMode::fast); return;
        case thoroughScanId:      processor.externalInstrument.startScan (ScanMode::thorough); return;
        // A listed plug-in's id has no case here and is looked up after the switch: firstPluginId
        // + 1 selects choices[1].
        default:                  break;
    }

    // A plug-in that is no longer listed is refused by the holder, which says so in a notice.
    if (id >= firstPluginId && juce::isPositiveAndBelow (id - firstPluginId, choices.size()))
        processor.externalInstrument.selectPlugin (choices.getReference (id - firstPluginId));
}

//==============================================================================
void TonefoldEditor::openHostedPluginWindow()
{
    auto* instance = processor.externalInstrument.getHostedInstance();

    if (instance == nullptr || ! instance->hasEditor())
        return;

    if (hostedPluginWindow != nullptr)
    {
        hostedPluginWindow->toFront (true);
        return;
    }

    // JUCE returns the editor that is already active, if there is one; the early return above
    // keeps it from being given to a second window.
    auto* pluginEditor = instance->createEditorIfNeeded();

    if (pluginEditor == nullptr)
        return;

    auto window = std::make_unique<HostedPluginWindow> (instance->getName());
    // Passing true fits the window to the editor's size, which the centring below then reads back.
    window->setContentOwned (pluginEditor, true);
    window->setResizable (true, false);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    window->setAlwaysOnTop (true);

    // This destroys the window from within its own closeButtonPressed, which runs a copy of the
    // callback and touches no member afterwards.
    window->onClose = [this] { hostedPluginWindow.reset(); };

    hostedPluginWindow = std::move (window);
    markLayoutChanged();
}

//==============================================================================
void TonefoldEditor::handleScanProgress (int done, int total, const juce::String& inFlight)
{
    scanStatus.done = done;
    scanStatus.total = total;
    scanStatus.nowText = inFlight;

    // Read before the counts are zeroed below, because the tooltip and the list refresh still
    // depend on it.
    const auto running = scanStatus.isRunning();

    if (running)
    {
        // With done 3 and total 12 the button reads 3/12.
        scanButton.setButtonText (juce::String (done) + "/" + juce::String (total));
        scanButton.setEnabled (false);
    }
    else
    {
        scanStatus.done = 0;
        scanStatus.total = 0;
        scanButton.setButtonText ("Scan");
        scanButton.setEnabled (true);
    }

    scanButton.setTooltip (running && scanStatus.nowText.isNotEmpty() ? "Scanning: " + scanStatus.nowText
                                                                      : juce::String ("Rescan plugin folders"));

    // Refreshed whenever a scan finds a new plug-in, and once more when it ends.
    const auto knownCount = processor.externalInstrument.getKnownPlugins().getNumTypes();

    if (knownCount != knownPluginCount || ! running)
    {
        knownPluginCount = knownCount;
        updateSelectPluginButton();
    }

    updateInstrumentButton();
    resized();
}

void TonefoldEditor::handleInstrumentNotice (const juce::String& message)
{
    // The log keeps the message after the notice on screen has gone.
    logLine ("External instrument: " + message);
    noticeLayer().showWarning (message, noticeDurationMs);
    updateInstrumentButton();
    resized();
}
