#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One of the 24 keys that settings and widgets refer to by index. */
struct KeyInfo
{
    juce::String name; // short name; minor keys end in "m"
    int tonic = 0;     // pitch class of the tonic
    int minor = 0;     // 1 minor, 0 major
    int fifths = 0;    // key signature: +n sharps, -n flats
};

/** The 24 keys: indices 0..11 the major keys by tonic, 12..23 the minor keys. Built once on first
    use (thread-safe) and never changed, so the reference stays valid for the whole process. */
const std::vector<KeyInfo>& keyList();
