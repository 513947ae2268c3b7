#pragma once

#include <juce_core/juce_core.h>

/** Reading the parts of an absolute web address ("scheme://user@host:port/path") that decide
    where a request goes, without trusting the text. */
namespace webaddress
{
/** The scheme before "://", lower-case; empty when the text has no "://". */
juce::String schemeOf (const juce::String& url);

/** The host, lower-case and without brackets, port or user part; empty when the text has no
    "scheme://". */
juce::String hostOf (const juce::String& url);

/** https with a host, or plain http only to this computer (127.0.0.1, ::1 or localhost), and no
    unsafe character: an address that a key or a signed file may travel over. */
bool isSecureOrLocal (const juce::String& url);

/** Spaces, control characters, backslashes or DEL anywhere in the text: an address with any of
    them is refused rather than guessed at. */
bool hasUnsafeCharacters (const juce::String& url);
} // namespace webaddress
