#pragma once

#include "platform/ForegroundProcess.h"

namespace tonefold::test
{
/** Decides, for its lifetime, whether this process counts as the foreground application, so
    tests can switch to "another program" and back. */
class ForegroundSwitch final
{
public:
    explicit ForegroundSwitch (bool initiallyInFront = true)
        : inFront (initiallyInFront)
    {
        setForegroundQueryForTesting ([this] { return inFront; });
    }

    ~ForegroundSwitch() { setForegroundQueryForTesting ({}); }

    bool inFront;
};
} // namespace tonefold::test
