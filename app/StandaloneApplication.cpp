// Built into the standalone application only (never into the shared code or the plug-in): the
// application object. It runs the framework's standalone window as the framework's own
// application would, but keeps its settings in StandaloneSettings, so the settings file is read
// as the program's own files are and never by the framework's XML reader.

#include "app/StandaloneSettings.h"
#include "log/CrashLog.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
class TonefoldStandaloneApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override              { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override           { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override                    { return true; }
    void anotherInstanceStarted (const juce::String&) override    {}

    void initialise (const juce::String&) override
    {
        // The log first, so that what reading the settings has to say lands in it.
        CrashLog::initialiseOnce (CrashLog::defaultLogFolder());
        settings = std::make_unique<StandaloneSettings> (StandaloneSettings::defaultFile());

        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings.get(), false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The window stores the processor's state and the device setup as it goes.
        mainWindow = nullptr;

        if (settings != nullptr)
            settings->saveIfNeeded();

        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // Open menus and dialogs go first; the quit is asked again once they have.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<StandaloneSettings> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new TonefoldStandaloneApplication(); }
