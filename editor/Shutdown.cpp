#include "editor/TonefoldEditor.h"

#include "log/Log.h"
#include "processor/StandaloneHooks.h"
#include "ui/KioskFullScreen.h"
#include "ui/ShutdownScreen.h"

TonefoldEditor::~TonefoldEditor()
{
    logLine ("shutdown: editor teardown begin");

    // Quitting in full screen: the window has just stored the screen's corner as its place, so it
    // leaves full screen and stores the place the user gave it instead.
    if (isFullScreenSize())
    {
        toggleKioskFullScreen (getTopLevelComponent());

        if (saveStandaloneStateHook != nullptr)
            saveStandaloneStateHook();
    }

    // The panel tells the user the application is closing; it shows only while this process owns
    // the foreground, and once per process.
    if (isStandaloneEditor())
        if (auto* window = findParentWindow())
            ShutdownScreen::show (window->getScreenBounds());

    // No tick may run on a half-destroyed editor, and no key reach its typing keyboard.
    frameTimer.stop();
    removeKeyListener (&typingKeyboard);

    // A change made shortly before closing is not lost.
    if (pendingLayoutSaveAt != 0 && canvas != nullptr)
    {
        pendingLayoutSaveAt = 0;
        canvas->saveWorkingLayout();
    }

    // After this nothing the processor does can reach the editor being destroyed.
    clearUpdaterCallbacks();
    processor.sampledInstrument.onLoadFinished = nullptr;
    processor.externalInstrument.onScanFinished = nullptr;
    processor.externalInstrument.onPluginLoaded = nullptr;
    processor.externalInstrument.onNotice = nullptr;
    processor.externalInstrument.onBeforeUnload = nullptr;
    processor.externalInstrument.onScanProgress = nullptr;

    editBar.onSizeEntered = nullptr;
    audioOutputPin.onAudioDeviceReopened = nullptr;

    // The window outlives the editor: it gets its own constrainer back, and loses the backdrop.
    if (aspectLockInstalled)
    {
        if (auto* window = findParentWindow())
            window->setConstrainer (savedWindowConstrainer);

        aspectLockInstalled = false;
    }

    canvasBackdrop.reset();

    // The pointer is cleared before the object goes, so nothing reaches a half-destroyed control.
    if (floatingControls != nullptr)
        std::unique_ptr<FloatingControls> (floatingControls.release()).reset();

    closeOptionsWindow();

    // A live output publishes this window: stop it in both wrappers before the window goes.
    processor.stopLiveOutput();

    setLookAndFeel (nullptr);

    logLine ("shutdown: editor teardown done");
}
