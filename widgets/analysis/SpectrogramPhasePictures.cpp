#include "widgets/analysis/SpectrogramPhasePictures.h"

#include "ui/render/DirectPixelTarget.h"
#include "ui/render/PixelAnchor.h"
#include "ui/render/SoftwareImageBlend.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Beyond this many columns written since a picture was shown, it is made again whole. */
    constexpr juce::uint64 maxColumnsSince = 64;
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
    // seam + s p, and a picture made for the phase of a part's ring position 0 holds it at
    // s p + that phase: each part is its picture moved by the whole pixel of that position.
    const auto alongTime = [vertical] (int position)
    {
        return vertical ? juce::Point<float> (0.0f, (float) position) : juce::Point<float> ((float) position, 0.0f);
    };

    const PixelAnchor older (g, alongTime (-writePos));
    const PixelAnchor newer (g, alongTime (columns - writePos));

    const auto area = [vertical] (int ta, int tb, int fa, int fb)
    {
        return vertical ? juce::Rectangle<int> (fa, ta, fb - fa, tb - ta) : juce::Rectangle<int> (ta, fa, tb - ta, fb - fa);
    };

    const auto fIn0 = (int) std::ceil (f0), fIn1 = (int) std::floor (f1);
    // The framework gives the clip's last column a coverage of its own where an image reaches it.
    const auto copyable = clip.withWidth (clip.getWidth() - 1);

    juce::RectangleList<int> throughFramework (
        area ((int) std::floor (t0), (int) std::ceil (t1), (int) std::floor (f0), (int) std::ceil (f1)).getIntersection (clip));

    const auto copy = [&] (juce::Rectangle<int> inside, const PixelAnchor& part)
    {
        inside = inside.getIntersection (copyable);

        if (inside.isEmpty())
            return;

        const auto& picture = pictureFor (part, ring, writePos, vertical);

        if (SoftwareImageBlend::blendAtPixel (g, picture, inside - part.getPixel(), inside.getPosition()))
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

const juce::Image& SpectrogramPhasePictures::pictureFor (const PixelAnchor& part, const juce::Image& ring, int writePos, bool vertical)
{
    // The orientation is not in the key: every picture goes when it changes.
    const auto key = part.keyBits();
    const auto scale = part.getScale();
    const auto phase = part.getPhase();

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
        const auto phaseAlong = (double) (vertical ? phase.y : phase.x);
        const auto add = [&] (int position)
        {
            position = ((position % columns) + columns) % columns;
            const auto from = (int) std::floor (scale * position + phaseAlong);
            const auto to = (int) std::ceil (scale * (position + 1) + phaseAlong);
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
        pictureGraphics.addTransform (juce::AffineTransform::scale (scale).translated (phase));
        drawRing (pictureGraphics, ring, writePos, vertical, true);
    }

    picture->source = ring.getPixelData();
    picture->writtenAt = written;
    picture->writePosAt = writePos;
    return picture->image;
}
