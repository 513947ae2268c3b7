#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace tonefold::test
{
/** A few random edits of a document: flipped bytes, a cut tail, inserted noise, an attribute value
    replaced by an awkward number, a duplicated slice. Mutations of valid documents reach deep
    into their readers, where plain noise stops at the parser. */
inline juce::MemoryBlock mutateDocument (const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock data (seed);

    for (int edits = 1 + random.nextInt (8); --edits >= 0;)
    {
        auto size = (int) data.getSize();

        switch (random.nextInt (5))
        {
            case 0:  // flip a byte
                if (size > 0)
                    data[random.nextInt (size)] = (char) random.nextInt (256);
                break;
            case 1:  // cut the tail
                if (size > 0)
                    data.setSize ((size_t) random.nextInt (size));
                break;
            case 2:  // insert a few bytes
            {
                juce::MemoryBlock noise ((size_t) (1 + random.nextInt (16)));
                random.fillBitsRandomly (noise.getData(), noise.getSize());
                data.insert (noise.getData(), noise.getSize(), (size_t) random.nextInt (size + 1));
                break;
            }
            case 3:  // replace an attribute value with an awkward number
            {
                auto* bytes = static_cast<const char*> (data.getData());

                if (data.isEmpty() || std::memchr (bytes, 0, data.getSize()) != nullptr
                    || ! juce::CharPointer_UTF8::isValidString (bytes, (int) data.getSize()))
                    break;

                auto text = data.toString();
                const char* awkward[] = { "nan", "-inf", "1e999", "-2147483649", "99999999999999999999", "", " 7x", "-0" };
                auto quote = text.indexOfChar (random.nextInt (juce::jmax (1, text.length())), '"');

                if (quote >= 0)
                {
                    auto end = text.indexOfChar (quote + 1, '"');

                    if (end > quote)
                        text = text.replaceSection (quote + 1, end - quote - 1, awkward[random.nextInt (8)]);
                }

                data.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
                break;
            }
            default:  // duplicate a slice
                if (size > 0)
                {
                    auto start = random.nextInt (size);
                    auto length = random.nextInt (size - start + 1);
                    juce::MemoryBlock slice (data.begin() + start, (size_t) length);
                    data.append (slice.getData(), slice.getSize());
                }
                break;
        }
    }

    return data;
}

/** Up to 600 random bytes. */
inline juce::MemoryBlock noiseDocument (juce::Random& random)
{
    juce::MemoryBlock data ((size_t) random.nextInt (600));
    random.fillBitsRandomly (data.getData(), data.getSize());
    return data;
}
} // namespace tonefold::test
