/*
 * Hands out one shared AppcastUpdater, built on the first call and then reused.
 */
#include "platform/UpdaterBackend.h"

#include "platform/AppcastUpdater.h"
#include "platform/UpdateDownload.h"

UpdaterBackend& UpdaterBackend::platform()
{
    static AppcastUpdater backend (JucePlugin_VersionString, ::platform::defaultUpdateDownloadFolder());
    return backend;
}
