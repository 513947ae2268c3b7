#include "instruments/WidgetMidiSource.h"

#include <mutex>

namespace
{
    /** The stand-in until the program has an input of real devices: it remembers nothing and never
        opens, so a widget given a device simply shows no notes. */
    class ClosedWidgetMidiSource final : public WidgetMidiSource
    {
    public:
        void setDevice (const juce::String&, const juce::String&) override {}
        int getChangeCounter() const override   { return 0; }
        int getVelocity (int) const override    { return 0; }
        int getPitchBend() const override       { return 0; }
        int getModWheel() const override        { return 0; }
        bool isOpen() const override            { return false; }
    };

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
        maker = installedMaker();
    }

    if (maker != nullptr)
        if (auto source = maker())
            return source;

    return std::make_unique<ClosedWidgetMidiSource>();
}

WidgetMidiSource::Maker WidgetMidiSource::setMaker (Maker maker)
{
    const std::scoped_lock lock (makerLock);
    return std::exchange (installedMaker(), std::move (maker));
}
