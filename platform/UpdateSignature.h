#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** True when signature (base64 of 64 bytes) is the Ed25519 signature of the whole file under
    publicKey (base64 of 32 bytes). Any text that does not decode to those sizes is false. */
bool verifyEd25519FileSignature (const juce::File& file, const juce::String& signature, const juce::String& publicKey);

/** The bytes of a base64 text when it decodes to exactly expectedBytes; empty otherwise. */
juce::MemoryBlock decodeBase64Exactly (const juce::String& text, size_t expectedBytes);
} // namespace platform
