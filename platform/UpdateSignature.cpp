/*
 * Checks a file on disk against a detached Ed25519 signature with libsodium. Key and signature
 * arrive as base64 text and pass through the same exact-length decoder, whose empty block means
 * refusal. The file is then verified in one piece, and each failure on the way comes out as plain
 * false.
 */
#include "platform/UpdateSignature.h"

#include <sodium.h>

namespace platform
{
juce::MemoryBlock decodeBase64Exactly (const juce::String& text, size_t expectedBytes)
{
    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, text.trim()) || decoded.getDataSize() != expectedBytes)
        return {};

    return decoded.getMemoryBlock();
}

bool verifyEd25519FileSignature (const juce::File& file, const juce::String& signature, const juce::String& publicKey)
{
    // Gives 1 when the library is already set up, so only a negative result counts as failure.
    if (sodium_init() < 0)
        return false;

    const auto key = decodeBase64Exactly (publicKey, crypto_sign_PUBLICKEYBYTES);
    const auto sig = decodeBase64Exactly (signature, crypto_sign_BYTES);

    if (key.isEmpty() || sig.isEmpty() || ! file.existsAsFile())
        return false;

    // Mapped rather than read: an update may be large, and the signature covers it whole.
    const auto size = file.getSize();
    static const unsigned char empty = 0;

    // A mapping of zero bytes yields no pointer, so an empty file is verified as a zero-length
    // message.
    if (size == 0)
        return crypto_sign_verify_detached (static_cast<const unsigned char*> (sig.getData()), &empty, 0,
                                            static_cast<const unsigned char*> (key.getData())) == 0;

    juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);

    if (mapped.getData() == nullptr || (juce::int64) mapped.getSize() != size)
        return false;

    return crypto_sign_verify_detached (static_cast<const unsigned char*> (sig.getData()),
                                        static_cast<const unsigned char*> (mapped.getData()),
                                        (unsigned long long) mapped.getSize(),
                                        static_cast<const unsigned char*> (key.getData())) == 0;
}
} // namespace platform
