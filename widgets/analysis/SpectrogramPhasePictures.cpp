#include "widgets/analysis/SpectrogramPhasePictures.h"

#include "ui/render/DirectPixelTarget.h"
#include "ui/render/SoftwareImageBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    /** Beyond this many columns written since a picture was shown, it is made again whole. */
    constexpr juce::uint64 maxColumnsSince = 64;

    /** A physical position as its whole pixel and the 256ths of a pixel beyond it. */
    struct Split
    {
        int pixel = 0;
        int steps = 0;
    };

    Split split (double physical) noexcept
    {
        auto whole = std::floor (physical);
        auto steps = (int) std::lround ((physical - whole) * 256.0);

        if (steps >= 256)
        {
            steps -= 256;
            whole += 1.0;
        }

        return { (int) whole, steps };
    }
}

void SpectrogramPhasePictures::drawRing (juce::Graphics& g, const juce::Image& ring, int writePos, bool vertical, bool inRingOrder)
{
    const auto w = ring.getWidth(), h = ring.getHeight();

    if (vertical)
    {
        g.drawImage (ring, 0, inRingOrder ? writePos : 0, w, h - writePos, 0, writePos, w, h - writePos);

        if (writePos > 0)
            g.drawImage (ring, 0, inRingOrder ? 0 : h - writePos, w, writePos, 0, 0, w, writePos);
    }
    else
    {
        g.drawImage (ring, inRingOrder ? writePos : 0, 0, w - writePos, h, writePos, 0, w - writePos, h);

        if (writePos > 0)
            g.drawImage (ring, inRingOrder ? 0 : w - writePos, 0, writePos, h, 0, 0, writePos, h);
    }
}

void SpectrogramPhasePictures::clear()
{
    pictures = {};
}

int SpectrogramPhasePictures::picturesKept() const noexcept
{
    return (int) std::count_if (pictures.begin(), pictures.end(), [] (const Picture& p) { return p.image.isValid(); });
}

std::optional<SpectrogramPhasePictures::Placement> SpectrogramPhasePictures::placementOf (juce::Graphics& g)
{
    const DirectPixelTarget target (g);

    if (! target.isValid() || target.getClip().getNumRectangles() > 1)
        return std::nullopt;

    return Placement { target.getScale(), target.getOrigin(), target.getClip().getBounds() };
}

bool SpectrogramPhasePictures::paint (juce::Graphics& g, const juce::Image& ring, int writePos, bool vertical)
{
    const auto placement = placementOf (g);

    if (! placement.has_value())
        return false;

    const auto [scale, origin, clip] = *placement;
    const auto quarters = scale * 4.0f;

    if (! ring.isValid() || scale == 1.0f || ! (scale > 0.0f) || scale > 8.0f || quarters != std::floor (quarters)
        || SoftwareImageBlend::rendererStateOf (g) == nullptr)
        return false;

    if (clip.isEmpty())
        return true;

    // Columns written the other way round changed other pixels than a picture would redraw.
    if (vertical != lastVertical)
        clear();

    lastVertical = vertical;

    // Along the time axis t the oldest part (from the write position on) starts at the widget's
    // edge, the newer part where it ends; along the frequency axis f every row is in place.
    const auto columns = vertical ? ring.getHeight() : ring.getWidth();
    const auto rows = vertical ? ring.getWidth() : ring.getHeight();
    writePos = juce::jlimit (0, columns - 1, writePos);

    const double s = scale;
    const double t0 = vertical ? origin.y : origin.x, f0 = vertical ? origin.x : origin.y;
    const auto seam = t0 + s * (columns - writePos), t1 = t0 + s * columns, f1 = f0 + s * rows;

    // Ring position p of the oldest part lies at t0 + s (p - writePos), of the newer part at
    // seam + s p, and a picture of phase d holds it at s p + d: each part is its picture moved
    // by a whole pixel.
    const auto older = split (t0 - s * writePos);
    const auto newer = split (seam);
    const auto across = split (f0);

    const auto area = [vertical] (int ta, int tb, int fa, int fb)
    {
        return vertical ? juce::Rectangle<int> (fa, ta, fb - fa, tb - ta) : juce::Rectangle<int> (ta, fa, tb - ta, fb - fa);
    };

    const auto fIn0 = (int) std::ceil (f0), fIn1 = (int) std::floor (f1);
    // The framework gives the clip's last column a coverage of its own where an image reaches it.
    const auto copyable = clip.withWidth (clip.getWidth() - 1);

    juce::RectangleList<int> throughFramework (
        area ((int) std::floor (t0), (int) std::ceil (t1), (int) std::floor (f0), (int) std::ceil (f1)).getIntersection (clip));

    const auto copy = [&] (juce::Rectangle<int> inside, Split phase)
    {
        inside = inside.getIntersection (copyable);

        if (inside.isEmpty())
            return;

        const auto phaseSteps = vertical ? juce::Point<int> (across.steps, phase.steps) : juce::Point<int> (phase.steps, across.steps);
        const auto shift = vertical ? juce::Point<int> (across.pixel, phase.pixel) : juce::Point<int> (phase.pixel, across.pixel);
        const auto& picture = pictureFor (phaseSteps, scale, ring, writePos, vertical);

        if (SoftwareImageBlend::blendAtPixel (g, picture, inside - shift, inside.getPosition()))
            throughFramework.subtract (inside);
    };

    copy (area ((int) std::ceil (t0), (int) std::floor (seam), fIn0, fIn1), older);

    if (writePos > 0)
        copy (area ((int) std::ceil (seam), (int) std::floor (t1), fIn0, fIn1), newer);

    if (! throughFramework.isEmpty())
    {
        // Ending the clip where the whole clip ends keeps the framework's rule for its last column.
        throughFramework.add ({ clip.getRight() - 1, clip.getY(), 1, 1 });

        const juce::Graphics::ScopedSaveState saved (g);

        if (SoftwareImageBlend::clipToPhysical (g, throughFramework))
            drawRing (g, ring, writePos, vertical, false);
    }

    return true;
}

const juce::Image& SpectrogramPhasePictures::pictureFor (juce::Point<int> phaseSteps, float scale, const juce::Image& ring,
                                                         int writePos, bool vertical)
{
    juce::uint32 scaleBits;
    std::memcpy (&scaleBits, &scale, sizeof (scaleBits));
    const auto key = ((juce::uint64) scaleBits << 32) | ((juce::uint64) (juce::uint32) phaseSteps.x << 17)
                     | ((juce::uint64) (juce::uint32) phaseSteps.y << 1) | (vertical ? 1u : 0u);

    auto* picture = std::find_if (pictures.begin(), pictures.end(), [key] (const Picture& p) { return p.image.isValid() && p.key == key; });
    auto whole = picture == pictures.end();

    if (whole)
    {
        picture = std::min_element (pictures.begin(), pictures.end(), [] (const Picture& a, const Picture& b) { return a.lastUse < b.lastUse; });
        picture->key = key;
    }

    picture->lastUse = ++uses;

    // One more pixel than the ring covers at either phase, and one beyond that: no part of the
    // ring ends at the right edge of the region drawn, where the framework's rule for the last
    // column would apply.
    const auto width = (int) std::ceil (scale * (float) ring.getWidth()) + 2;
    const auto height = (int) std::ceil (scale * (float) ring.getHeight()) + 2;
    const auto columns = vertical ? ring.getHeight() : ring.getWidth();
    const auto since = written - picture->writtenAt;
    const auto sizeMatches = picture->image.getWidth() == width && picture->image.getHeight() == height;

    whole = whole || ! sizeMatches || picture->source != ring.getPixelData() || since > maxColumnsSince
            || since >= (juce::uint64) columns || (int) ((juce::uint64) picture->writePosAt + since) % columns != writePos;

    if (! whole && since == 0)
        return picture->image;

    juce::RectangleList<int> region;

    if (whole)
    {
        if (sizeMatches)
            picture->image.clear (picture->image.getBounds());
        else
            picture->image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

        region.add (picture->image.getBounds());
    }
    else
    {
        // A physical pixel blends the time positions on either side of it, and each part's ends
        // stand alone: what was written changes its neighbours too, and the ends of the parts
        // moved with the write position.
        const auto phase = (double) (vertical ? phaseSteps.y : phaseSteps.x) / 256.0;
        const auto add = [&] (int position)
        {
            position = ((position % columns) + columns) % columns;
            const auto from = (int) std::floor (scale * position + phase);
            const auto to = (int) std::ceil (scale * (position + 1) + phase);
            region.add (vertical ? juce::Rectangle<int> (0, from, width, to - from) : juce::Rectangle<int> (from, 0, to - from, height));
        };

        for (juce::uint64 i = 0; i < since; ++i)
            for (const auto next : { -1, 0, 1 })
                add (picture->writePosAt + (int) i + next);

        for (const auto end : { picture->writePosAt, writePos })
            for (const auto next : { end - 1, end })
                add (next);

        region.add ({ width - 1, 0, 1, 1 });
    }

    {
        juce::LowLevelGraphicsSoftwareRenderer context (picture->image, {}, region);
        juce::Graphics pictureGraphics (context);
        pictureGraphics.addTransform (juce::AffineTransform::scale (scale).translated ((float) phaseSteps.x / 256.0f,
                                                                                      (float) phaseSteps.y / 256.0f));
        drawRing (pictureGraphics, ring, writePos, vertical, true);
    }

    picture->source = ring.getPixelData();
    picture->writtenAt = written;
    picture->writePosAt = writePos;
    return picture->image;
}
