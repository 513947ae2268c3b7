#pragma once

#include "theory/HoldSettings.h"

namespace tonefold::test
{
/** Turns every process-wide hold setting off while it exists and again when it goes, so a test
    starts level and leaves nothing behind for the next. */
struct ScopedHoldSettings
{
    ScopedHoldSettings()    { reset(); }
    ~ScopedHoldSettings()   { reset(); }

    static void reset()
    {
        setHoldLastChord (false);
        setKeepBassNote (false);
        setHoldLabelOnly (false);
        setHoldFadeHeld (false);
    }

    ScopedHoldSettings (const ScopedHoldSettings&) = delete;
    ScopedHoldSettings& operator= (const ScopedHoldSettings&) = delete;
};
} // namespace tonefold::test
