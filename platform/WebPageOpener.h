#pragma once

#include <juce_core/juce_core.h>

/** An https address with a host, made only of letters, digits and the characters
    - . _ ~ : / ? # = & % + @ , : the only kind openWebPage opens. */
bool isOpenableWebPage (const juce::String& url);

/** Opens a web page in the user's browser through the desktop's opener (platform::openWithDesktop);
    false for an address isOpenableWebPage refuses or when the opener cannot be started (logged). */
bool openWebPage (const juce::String& httpsUrl);
