/*
 * Blends images, colours and clips straight into the pixels behind a software-rendered Graphics,
 * going round the framework's slower drawing. Everything that writes pixels through a Graphics
 * first asks rendererStateOf for the renderer's current state, and null sends the caller back to
 * the framework. The first such request for a software renderer runs a set of probes that draw the
 * same things both ways and compare the bytes; one difference turns the direct paths off for the
 * rest of the process. A false result from blend or blendAtPixel means the target was not touched,
 * so the caller can draw the whole image again without blending it twice.
 */
#include "ui/render/SoftwareImageBlend.h"

#include "log/Log.h"
#include "ui/render/FrameworkRules.h"
#include "ui/render/PixelKernels.h"
#include "ui/render/RasterisedStroke.h"
#include "ui/render/SoftwareBlend.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

    /** The renderer's current state, which its own interface keeps to itself: its stack of saved
        states is a protected member. The layout this reaches into is the one FrameworkRules
        names the version of. */
    struct RendererAccess final : juce::LowLevelGraphicsSoftwareRenderer
    {
        // Naming the protected stack through the derived class satisfies the access check, while
        // the member pointer's type still belongs to the base, so it applies to a renderer that is
        // not a RendererAccess. Dereferencing the stack gives the current state, which the
        // renderer goes on owning: take it afresh after a save or restore instead of keeping the
        // reference.
        static SoftwareState& stateOf (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            return *(renderer.*(&RendererAccess::stack));
        }
    };

    // probing is true only while the probes run, probesPassed keeps their verdict, and forcedOff
    // is a switch that can be turned back at will.
    std::atomic<bool> probing { false }, probesPassed { true }, forcedOff { false };
    std::once_flag probesRun;

    /** Blends the part at the physical pixel into the state's target; false where the target or
        its clip is of a kind it does not handle. */
    bool blendInto (SoftwareState& state, const juce::Image& image, juce::Rectangle<int> part, juce::Point<int> pixel)
    {
        // A null clip is the renderer's sign that nothing is left to draw on, so the blend counts
        // as done and the caller need not try the framework.
        if (state.clip == nullptr)
            return true;

        const auto* clip = dynamic_cast<const RectangleClip*> (state.clip.get());
        const auto targetFormat = state.image.getFormat();

        // The row blend has no opacity of its own, so a fill that would fade the image is refused,
        // as is a clip that is not a list of rectangles. These tests come before any pixel is
        // written, which keeps false meaning that nothing was drawn.
        if (clip == nullptr || state.fillType.colour.getAlpha() != 255 || image.getFormat() != juce::Image::ARGB
            || (targetFormat != juce::Image::ARGB && targetFormat != juce::Image::RGB))
            return false;

        const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);

        // blendRow steps through its source four bytes at a time.
        if (source.pixelStride != 4)
            return false;

        juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);
        const juce::Rectangle<int> placed (pixel.x, pixel.y, part.getWidth(), part.getHeight());

        // The rectangles of a RectangleList do not overlap, so no pixel is blended twice. The part
        // itself is not cut to the image here: it must already lie inside it.
        for (const auto& rectangle : clip->clip)
        {
            // In the first probe at scale 1, a 13 x 9 picture lies at (5, 4) and the clip's hole
            // ends at x = 13. To the right of the hole the area starts at (13, 7), so the source
            // is read from column 0 + 13 - 5 = 8 and row 0 + 7 - 4 = 3.
            const auto area = rectangle.getIntersection (placed).getIntersection ({ target.width, target.height });

            for (int y = area.getY(); y < area.getBottom(); ++y)
                SoftwareImageBlend::blendRow (source.getPixelPointer (part.getX() + area.getX() - placed.getX(), part.getY() + y - placed.getY()),
                                              target.getPixelPointer (area.getX(), y), area.getWidth(), target.pixelStride);
        }

        return true;
    }

    //==============================================================================
    juce::Image patterned (juce::Image::PixelFormat format, int width, int height, int seed)
    {
        // The software image type is asked for by name, because the platform's native type may
        // give a context that is not the software renderer.
        juce::Image image (format, width, height, true, juce::SoftwareImageType());
        juce::Random random (seed);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // Transparent, opaque and partly covered pixels alike.
                const auto kind = random.nextInt (4);
                const auto alpha = kind == 0 ? 0 : (kind == 1 ? 255 : random.nextInt (256));
                // The order in which these random arguments are evaluated is up to the compiler,
                // so the pattern may vary between builds. That does no harm as long as both
                // targets of a probe are copies of one image.
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                      (juce::uint8) random.nextInt (256), (juce::uint8) alpha));
            }
        }

        return image;
    }

    // Both images must have the same size and format. Only the pixels' own bytes are compared,
    // since padding at the end of a line may differ.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < da.height; ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
                return false;

        return true;
    }

    /** Draws into two copies of a patterned target, once through the framework and once
        directly, under the same scale and clip of several rectangles. */
    template <typename Framework, typename Direct>
    bool probe (juce::Image::PixelFormat format, float scale, Framework&& framework, Direct&& direct)
    {
        auto expected = patterned (format, 40, 30, 7);
        auto actual = expected.createCopy();
        auto ok = true;

        for (auto* target : { &expected, &actual })
        {
            juce::Graphics g (*target);
            g.addTransform (juce::AffineTransform::scale (scale));
            // Cutting a hole splits the clip into several rectangles. It is cut after the scale is
            // set, so at scale 2 it covers physical pixels from (18, 14), 8 x 6 in size.
            g.excludeClipRegion ({ 9, 7, 4, 3 });

            if (target == &expected)
                framework (g);
            else
                ok = direct (g);
        }

        // A direct path that declines to draw fails the probe just as wrong pixels do.
        return ok && samePixels (expected, actual);
    }

    /** The probes: a picture blended at a whole pixel, a translucent rectangle and a rounded
        panel filled, a stroke drawn from its rasterised edge table, and the rows of a vertical
        gradient, each at two scales and into both kinds of target. */
    bool probesMatchTheFramework()
    {
        const auto picture = patterned (juce::Image::ARGB, 13, 9, 3);
        const juce::ColourGradient gradient (juce::Colour (0xFF2040A0u), 0.0f, 3.5f, juce::Colour (0xFFF0C020u), 0.0f, 17.0f, false);

        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            for (const auto scale : { 1.0f, 2.0f })
            {
                // The inverse scale cancels the context's: at scale 2 the offset becomes (2.5, 2)
                // and the picture half size, which the context doubles again. The picture so lands
                // unscaled on physical pixel (5, 4) at both scales.
                const auto placement = juce::AffineTransform::translation (5.0f, 4.0f).scaled (1.0f / scale);

                if (! probe (format, scale, [&] (juce::Graphics& g) { g.drawImageTransformed (picture, placement); },
                             [&] (juce::Graphics& g) { return SoftwareImageBlend::blend (g, picture, picture.getBounds(), placement); }))
                    return false;

                // A translucent colour makes the blend depend on the pixels below it; an opaque
                // one would only test a copy.
                const auto colour = juce::Colour (0x9A30A0E0u);

                if (! probe (format, scale, [&] (juce::Graphics& g) { g.setColour (colour); g.fillRect (3, 2, 11, 9); },
                             [&] (juce::Graphics& g) { g.setColour (colour); return SoftwareBlend::fillRectangle (g, { 3, 2, 11, 9 }); }))
                    return false;

                // At scale 2 this panel would reach x = 76 on a target 40 pixels wide.
                if (scale == 1.0f
                    && ! probe (format, scale, [&] (juce::Graphics& g) { g.setColour (colour); g.fillRoundedRectangle (2.0f, 1.0f, 36.0f, 20.0f, 4.0f); },
                                [&] (juce::Graphics& g) { g.setColour (colour); SoftwareBlend::fillRoundedRectangle (g, { 2, 1, 36, 20 }, 4); return true; }))
                    return false;

                // A stroke drawn through the edge table it was rasterised into for a glow's mask.
                const auto trace = []
                {
                    juce::Path path;
                    path.startNewSubPath (1.5f, 12.0f);
                    path.quadraticTo (6.0f, 1.0f, 11.0f, 7.5f);
                    path.lineTo (17.0f, 2.5f);
                    return path;
                }();

                if (! probe (format, scale, [&] (juce::Graphics& g) { g.setColour (colour); g.strokePath (trace, juce::PathStrokeType (1.5f)); },
                             [&] (juce::Graphics& g)
                             {
                                 g.setColour (colour);
                                 RasterisedStroke stroke (g, trace, juce::PathStrokeType (1.5f));
                                 // When rasterise refuses, draw goes through the framework and
                                 // would match it trivially, so the refusal itself has to fail the
                                 // probe.
                                 const auto rasterised = stroke.rasterise();
                                 stroke.draw();
                                 return rasterised;
                             }))
                    return false;

                // The strip below is written through PixelARGB pointers, so only ARGB targets go
                // on to it.
                if (format != juce::Image::ARGB)
                    continue;

                const auto rows = probe (format, scale, [&] (juce::Graphics& g) { g.setGradientFill (gradient); g.fillRect (0, 0, 1, 15); },
                                         [&] (juce::Graphics& g)
                                         {
                                             auto* state = SoftwareImageBlend::rendererStateOf (g);

                                             if (state == nullptr)
                                                 return false;

                                             FrameworkRules::VerticalGradient rule;
                                             // The rule is prepared with the context's transform,
                                             // so it is asked for physical rows: 15 at scale 1 and
                                             // 30 at scale 2, the target's full height.
                                             rule.prepare (gradient, state->transform.getTransformWith ({}));
                                             juce::Image::BitmapData data (state->image, juce::Image::BitmapData::readWrite);

                                             // An opaque gradient replaces the pixels; the strip lies clear of
                                             // the clip's hole.
                                             for (int y = 0; y < juce::roundToInt (15.0f * scale); ++y)
                                                 for (int x = 0; x < juce::roundToInt (scale); ++x)
                                                     reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))->set (rule.colourOfRow (y));

                                             return rule.isVertical();
                                         });

                if (! rows)
                    return false;
            }
        }

        return true;
    }
}

// The probes reach this function again through rendererStateOf. Answering them before call_once
// matters, as entering call_once again on the same flag from inside its own callback would never
// finish.
bool SoftwareImageBlend::directPathsEnabled()
{
    // The probes themselves draw directly.
    if (probing.load())
        return true;

    std::call_once (probesRun, []
    {
        probing = true;
        probesPassed = probesMatchTheFramework();
        probing = false;

        if (! probesPassed)
            logLine ("Drawing: the direct blends differ from the framework's own drawing here; everything is drawn through the framework");
    });

    // forcedOff is read after the probes, so they run once and reach their verdict even while the
    // direct paths are switched off.
    return probesPassed.load() && ! forcedOff.load();
}

void SoftwareImageBlend::setDirectPathsForcedOff (bool off)
{
    forcedOff = off;
}

// The colour is premultiplied, and dest must have room for width pixels of destStride bytes each.
void SoftwareImageBlend::blendColourRow (juce::PixelARGB colour, juce::uint8* dest, int width, int destStride)
{
    if (destStride == 4)
    {
        // Over an opaque colour the blend's arithmetic leaves nothing of what was there.
        if (colour.getAlpha() == 255)
        {
            // The framework keeps (256 - alpha) / 256 of the old pixel: at alpha 255 even a byte
            // of 255 leaves 255 x 1 / 256, which rounds down to 0. A plain copy therefore gives
            // the same bytes.
            const auto packed = colour.getNativeARGB();

            for (int i = 0; i < width; ++i)
                std::memcpy (dest + i * 4, &packed, 4);

            return;
        }

        PixelKernels::best().blendColourRow (colour.getNativeARGB(), dest, width);
        return;
    }

    // An RGB target (rare: most widgets draw into ARGB) takes the colour a pixel at a time.
    for (int i = 0; i < width; ++i)
        blendRow (reinterpret_cast<const juce::uint8*> (&colour), dest + i * destStride, 1, destStride);
}

void SoftwareImageBlend::blendRow (const juce::uint8* src, juce::uint8* dest, int width, int destStride)
{
    if (destStride == 4)
    {
        PixelKernels::best().blendArgbRow (src, dest, width);
        return;
    }

    for (int i = 0; i < width; ++i)
    {
        const auto* s = src + i * 4;
        const auto sa = (unsigned) s[3];

        // Only a pixel with all four bytes zero is skipped. In premultiplied form, colour bytes
        // with zero alpha still add to the target, so they go through the blend.
        if (sa == 0 && (s[0] | s[1] | s[2]) == 0)
            continue;

        auto* d = dest + i * destStride;

        // With a stride of 3 only the colour bytes are written, and the source's alpha serves just
        // as the weight.
        for (int c = 0; c < juce::jmin (4, destStride); ++c)
            d[c] = FrameworkRules::blendByte (s[c], d[c], sa);
    }
}

juce::RenderingHelpers::SoftwareRendererSavedState* SoftwareImageBlend::rendererStateOf (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    // The renderer's type is tested first, so a context of another kind never sets off the probes.
    return renderer != nullptr && directPathsEnabled() ? &RendererAccess::stateOf (*renderer) : nullptr;
}

// Does not ask whether the direct paths are enabled: it only reads the transform, which holds
// whichever way the drawing is done.
std::optional<juce::AffineTransform> SoftwareImageBlend::physicalTransformOf (juce::Graphics& g)
{
    if (auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        return RendererAccess::stateOf (*renderer).transform.getTransformWith ({});

    return std::nullopt;
}

// The placement positions the part's top left corner, not the whole image's: a part starting at
// column 20 still begins at the placement's origin.
bool SoftwareImageBlend::blend (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> part,
                                const juce::AffineTransform& placement)
{
    auto* state = rendererStateOf (g);

    if (state == nullptr)
        return false;

    const auto at = FrameworkRules::blitPosition (state->transform.getTransformWith (placement),
                                                  state->interpolationQuality == juce::Graphics::lowResamplingQuality);

    return at.has_value() && blendInto (*state, image, part, *at);
}

// The pixel is physical, so the context's transform plays no role, but its clip still applies.
bool SoftwareImageBlend::blendAtPixel (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> part, juce::Point<int> pixel)
{
    auto* state = rendererStateOf (g);
    return state != nullptr && blendInto (*state, image, part, pixel);
}

bool SoftwareImageBlend::clipToPhysical (juce::Graphics& g, const juce::RectangleList<int>& physical)
{
    if (rendererStateOf (g) == nullptr)
        return false;

    // Graphics::saveState leaves the context's own save until the next change made through the
    // graphics; the clip is changed here past it, so the save is made first (an origin moved
    // by nothing), or restoring the state would not take the clip back.
    g.setOrigin (juce::Point<int>());
    // Fetched after the save has been made, so that the clip changed below belongs to the state
    // now current.
    auto* state = rendererStateOf (g);

    if (state->clip != nullptr)
    {
        // A saved state shares its clip with the current one by reference count, so cutting it in
        // place would also cut the clip to be restored. The cut may leave null, which the blends
        // take as nothing to draw.
        state->cloneClipIfMultiplyReferenced();
        state->clip = state->clip->clipToRectangleList (physical);
    }

    // True means that the clip was applied, even if nothing is left of it. It stays cut until the
    // caller restores the state, so call this inside a saved state.
    return true;
}

void SoftwareImageBlend::draw (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement)
{
    if (! blend (g, image, image.getBounds(), placement))
        g.drawImageTransformed (image, placement);
}
