#pragma once

#include <juce_core/juce_core.h>

/** An https address with a host, made only of letters, digits and the characters
    - . _ ~ : / ? # = & % + @ , : the only kind openWebPage opens. */
bool isOpenableWebPage (const juce::String& url);

/** Opens a web page in the user's browser through xdg-open, started with the address as its one
    argument, never through a shell; false for an address isOpenableWebPage refuses or when
    xdg-open cannot be started. */
bool openWebPage (const juce::String& httpsUrl);
