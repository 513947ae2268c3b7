#pragma once

#include <juce_core/juce_core.h>

/** Opens a web page in the user's browser through xdg-open, started with the address as its one
    argument (never through a shell, so no character of it is interpreted). Only https addresses
    with a host and no spaces, control characters or backslashes are opened; false otherwise or
    when xdg-open cannot be started. */
bool openWebPage (const juce::String& httpsUrl);
