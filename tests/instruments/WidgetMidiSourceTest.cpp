#include "instruments/WidgetMidiSource.h"

#include "instruments/WidgetMidiInput.h"

#include <gtest/gtest.h>

namespace
{
    /** A source that reports itself open, to tell made sources apart from the default. */
    class OpenSource final : public WidgetMidiSource
    {
    public:
        void setDevice (const juce::String&, const juce::String&) override {}
        int getChangeCounter() const override   { return 7; }
        int getVelocity (int) const override    { return 0; }
        int getPitchBend() const override       { return 0; }
        int getModWheel() const override        { return 0; }
        bool isOpen() const override            { return true; }
    };
}

TEST (WidgetMidiSourceTest, TheDefaultSourceIsAWidgetMidiInputOnTheSystemsDevices)
{
    auto source = WidgetMidiSource::create();
    ASSERT_NE (source, nullptr);
    EXPECT_NE (dynamic_cast<WidgetMidiInput*> (source.get()), nullptr);

    // A device the system does not list stays closed, and the change still clears what was held.
    const auto counter = source->getChangeCounter();
    source->setDevice ("tonefold-test-no-such-device", "No Such Keyboard 9000");

    EXPECT_FALSE (source->isOpen());
    EXPECT_NE (source->getChangeCounter(), counter);
    EXPECT_EQ (source->getPitchBend(), 0);
    EXPECT_EQ (source->getModWheel(), 0);

    for (int note : { -1, 0, 60, 127, 128 })
        EXPECT_EQ (source->getVelocity (note), 0) << note;
}

TEST (WidgetMidiSourceTest, AnInstalledMakerIsUsedUntilReplaced)
{
    auto previous = WidgetMidiSource::setMaker ([] { return std::make_unique<OpenSource>(); });
    EXPECT_EQ (previous, nullptr);
    EXPECT_TRUE (WidgetMidiSource::create()->isOpen());

    // A maker that gives nothing still leaves every widget a source: the default one.
    auto mine = WidgetMidiSource::setMaker ([] { return std::unique_ptr<WidgetMidiSource>(); });
    EXPECT_NE (mine, nullptr);
    auto source = WidgetMidiSource::create();
    ASSERT_NE (source, nullptr);
    EXPECT_NE (dynamic_cast<WidgetMidiInput*> (source.get()), nullptr);

    // An empty maker restores the default.
    WidgetMidiSource::setMaker (std::move (previous));
    auto restored = WidgetMidiSource::create();
    EXPECT_NE (dynamic_cast<WidgetMidiInput*> (restored.get()), nullptr);
}
