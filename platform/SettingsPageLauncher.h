#pragma once

/** Opens a page of the system's settings app by its id. Callers pass one of the fixed ids below,
    never text, so nothing a user or a file supplies decides what is opened. Linux has no settings
    page to open for a capture permission, so its launcher opens nothing and says so.
    Message thread. */
class SettingsPageLauncher
{
public:
    enum class Page
    {
        microphonePrivacy   // who may record from the microphone and the system's audio
    };

    virtual ~SettingsPageLauncher() = default;

    /** False when this system has no page to open: callers then word their texts without one. */
    virtual bool canOpenPages() const = 0;

    /** Opens the page; false when it could not. */
    virtual bool open (Page page) = 0;

    /** The launcher of the running platform. */
    static SettingsPageLauncher& platform();
};
