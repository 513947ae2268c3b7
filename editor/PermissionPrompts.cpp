#include "editor/TonefoldEditor.h"

namespace
{
struct PermissionPrompt
{
    const char* title;
    const char* message;
    bool hasPage;   // the system has a settings page that grants it
};

// Indexed by code - 1: microphone, desktop audio, screen recording.
const PermissionPrompt permissionPrompts[] = {
    { "Tonefold can't use the microphone",
      "Tonefold needs microphone access to meter and record from an audio input. Your system hasn't granted it, so the input source stayed off.",
      true },
    { "Tonefold can't capture desktop audio",
      "Capturing what other apps are playing needs system audio-recording permission. Your system hasn't granted it, so the Desktop source stayed off.",
      true },
    { "Tonefold can't record video",
      "Recording the Tonefold window needs screen-recording permission. Your system hasn't granted it, so the take didn't start.",
      false },
};
} // namespace

void TonefoldEditor::showPermissionPrompt (int code)
{
    if (code < 1 || code > (int) std::size (permissionPrompts))
        return;

    const auto& prompt = permissionPrompts[code - 1];
    const auto pagesAvailable = settingsPageLauncher != nullptr && settingsPageLauncher->canOpenPages();
    juce::String message (prompt.message);

    // Without a page to open, the user is told where to look instead.
    message << (pagesAvailable ? " Enable it, then restart Tonefold."
                               : " Enable it in your system's sound or privacy settings, then restart Tonefold.");

    if (prompt.hasPage && pagesAvailable)
    {
        // Both audio permissions live on the microphone privacy page.
        promptDialog.onConfirm = [launcher = settingsPageLauncher]
        {
            launcher->open (SettingsPageLauncher::Page::microphonePrivacy);
        };
        promptDialog.showConfirm (prompt.title, message, "Open Settings", "Not now");
    }
    else
    {
        promptDialog.onConfirm = nullptr;
        promptDialog.showConfirm (prompt.title, message, "OK", "Dismiss");
    }

    promptDialog.onDismiss = nullptr;
    promptDialog.setBounds (getLocalBounds());
    promptDialog.toFront (false);
}

void TonefoldEditor::takePermissionRequest()
{
    // One card at a time: a code raised while the card shows waits in the processor.
    if (promptDialog.isVisible())
        return;

    int code = 0;

    if (processor.takePermissionRequest (code))
        showPermissionPrompt (code);
}
