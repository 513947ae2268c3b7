/*
 * Makes widget MIDI sources through a replaceable maker function, guarded by a lock.
 */
#include "instruments/WidgetMidiSource.h"

#include "instruments/WidgetMidiInput.h"

#include <mutex>

namespace
{
    std::mutex makerLock;

    WidgetMidiSource::Maker& installedMaker()
    {
        static WidgetMidiSource::Maker maker;
        return maker;
    }
}

std::unique_ptr<WidgetMidiSource> WidgetMidiSource::create()
{
    Maker maker;

    {
        const std::scoped_lock lock (makerLock);
        // Copied under the lock but called after it is released, so a maker may itself call create
        // or setMaker without a deadlock.
        maker = installedMaker();
    }

    if (maker != nullptr)
        if (auto source = maker())
            return source;

    return std::make_unique<WidgetMidiInput>();
}

WidgetMidiSource::Maker WidgetMidiSource::setMaker (Maker maker)
{
    const std::scoped_lock lock (makerLock);
    return std::exchange (installedMaker(), std::move (maker));
}
