#pragma once

#include "platform/DesktopWindowStacking.h"

namespace tonefold::test
{
/** Decides, for its lifetime, whether the program's windows count as able to be see-through, so
    the logic around the see-through window runs on the shared test display, which has no
    compositing manager (the framework still draws such windows opaque there). */
class TranslucentWindowsSwitch final
{
public:
    explicit TranslucentWindowsSwitch (bool initiallyAvailable = true)
        : available (initiallyAvailable)
    {
        DesktopWindowStacking::setTranslucentWindowsQueryForTesting ([this] { return available; });
    }

    ~TranslucentWindowsSwitch() { DesktopWindowStacking::setTranslucentWindowsQueryForTesting ({}); }

    bool available;
};
} // namespace tonefold::test
