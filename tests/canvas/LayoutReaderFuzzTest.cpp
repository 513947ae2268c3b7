#include "canvas/FactoryLayouts.h"
#include "canvas/WidgetCanvas.h"

#include "platform/XmlText.h"

#include "support/DocumentMutation.h"
#include "support/LogCapture.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

#include <cmath>

// Arbitrary bytes as a layout document: mutations of the factory layouts and of a written layout,
// and plain noise. Nothing may crash or hang; the grid stays in its limits, every widget's
// rectangle is finite and within one grid size of the grid, and the layout writes back.
namespace
{
constexpr int iterations = 1500;

bool withinGrid (const WidgetFrame& f, int cols, int rows)
{
    const auto finite = std::isfinite (f.gx) && std::isfinite (f.gy) && std::isfinite (f.gw) && std::isfinite (f.gh);
    return finite
        && f.gw > 0.0f && f.gw <= (float) cols && f.gh > 0.0f && f.gh <= (float) rows
        && f.gx >= (float) -cols && f.gx <= 2.0f * (float) cols
        && f.gy >= (float) -rows && f.gy <= 2.0f * (float) rows;
}

TEST (LayoutReaderFuzzTest, MutatedLayoutsReadWithinLimits)
{
    WidgetCanvas canvas (tonefold::test::makeTestWidgetFactory());
    canvas.setBounds (0, 0, 1200, 800);
    tonefold::test::LogCapture quiet; // the older-glow line of every factory seed

    std::vector<juce::MemoryBlock> seeds;

    for (const auto& layout : FactoryLayouts::all())
        seeds.emplace_back (layout.xml, std::strlen (layout.xml));

    canvas.addDefaultWidgets();
    const auto written = layoutText (*canvas.writeLayout (true));
    seeds.emplace_back (written.toRawUTF8(), written.getNumBytesAsUTF8());

    juce::Random random (20260314);

    for (int i = 0; i < iterations; ++i)
    {
        const auto& seed = seeds[(size_t) (i % (int) seeds.size())];
        const auto data = (i % 4 == 3) ? tonefold::test::noiseDocument (random) : tonefold::test::mutateDocument (seed, random);
        auto element = platform::parseXmlText (data.getData(), data.getSize());

        if (element == nullptr)
            continue;

        canvas.readLayout (*element, true);

        ASSERT_TRUE (canvas.getCols() >= 2 && canvas.getCols() <= 48) << i;
        ASSERT_TRUE (canvas.getRows() >= 2 && canvas.getRows() <= 32) << i;

        for (int f = 0; f < canvas.getNumFrames(); ++f)
        {
            const auto& frame = *canvas.getFrame (f);
            ASSERT_TRUE (withinGrid (frame, canvas.getCols(), canvas.getRows()))
                << i << ": " << frame.gx << " " << frame.gy << " " << frame.gw << " " << frame.gh;
            ASSERT_TRUE (std::isfinite (frame.getWidget()->getGlowAmount()));
        }

        const auto back = layoutText (*canvas.writeLayout (true));
        ASSERT_NE (platform::parseXmlText (back.toRawUTF8(), back.getNumBytesAsUTF8()), nullptr) << i;
    }
}
} // namespace
