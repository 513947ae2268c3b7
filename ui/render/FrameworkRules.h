#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

/** Every rule of the framework's software renderer that the direct drawing copies, in one place.
    The cached pictures and fills are written straight into the renderer's image (SoftwareImageBlend,
    SoftwareBlend, DirectPixelTarget, the meters' gradient rows) instead of going through its edge
    tables, and they must come out as the renderer's own drawing would, to the bit. Each rule
    below names where the framework has it, so a new framework version can be checked rule by
    rule; the bit-comparison tests check them all, and SoftwareImageBlend::directPathsEnabled
    checks a probe of them once at start and turns the direct drawing off if they disagree. */
namespace FrameworkRules
{
    // Checked against this version: on another one, read the places named below again, run the
    // bit-comparison tests (tests/ui/SoftwareBlendTest and the cache tests), then move the mark.
    static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
                   "the direct drawing copies the software renderer of JUCE 7.0.5: check these rules against this version");

    //==============================================================================
    /** Blending (PixelARGB::blend, juce_PixelFormats.h): a premultiplied source over a pixel
        gives, per byte, source + destination x (256 - source alpha) / 256, truncated, at most 255
        (clampPixelComponents). An opaque source replaces the pixel. */
    inline juce::uint8 blendByte (juce::uint32 source, juce::uint32 destination, juce::uint32 sourceAlpha) noexcept
    {
        return (juce::uint8) juce::jmin (255u, source + ((destination * (256u - sourceAlpha)) >> 8));
    }

    /** Partial coverage (blend with extraAlpha, juce_PixelFormats.h): an edge-table level below
        255 scales each byte of the premultiplied colour by level / 256, truncated, before the
        blend. */
    inline juce::PixelARGB atEdgeLevel (juce::PixelARGB colour, juce::uint32 level) noexcept
    {
        juce::PixelARGB scaled;
        scaled.setARGB ((juce::uint8) ((level * colour.getAlpha()) >> 8), (juce::uint8) ((level * colour.getRed()) >> 8),
                        (juce::uint8) ((level * colour.getGreen()) >> 8), (juce::uint8) ((level * colour.getBlue()) >> 8));
        return scaled;
    }

    /** Premultiplying (PixelARGB::premultiply, juce_PixelFormats.h): at alpha 255 a colour's
        red, green and blue stay; at any other alpha each becomes channel x alpha + 127, over
        256, truncated (0 at alpha 0). The colour is packed ARGB; its own alpha byte is not read.
        Red and blue go side by side through one multiply: neither lane's sum reaches 65536. */
    inline juce::uint32 premultiplied (juce::uint32 colour, juce::uint32 alpha) noexcept
    {
        if (alpha == 255)
            return colour | 0xFF000000u;

        const auto redBlue = (((colour & 0x00FF00FFu) * alpha + 0x007F007Fu) >> 8) & 0x00FF00FFu;
        const auto green = (((colour >> 8) & 0xFFu) * alpha + 0x7Fu) >> 8;
        return (alpha << 24) | redBlue | (green << 8);
    }

    /** A colour channel from a fraction (ColourHelpers::floatToUInt8, juce_Colour.cpp, behind
        Colour::fromFloatRGBA): 0 up to 0, 255 from 1 on, else the fraction x 255 rounded as
        roundToInt rounds. */
    inline juce::uint32 colourByte (float fraction) noexcept
    {
        return fraction <= 0.0f ? 0u : (fraction >= 1.0f ? 255u : (juce::uint32) (juce::uint8) juce::roundToInt (fraction * 255.0f));
    }

    /** A single-channel picture filled in white through the framework holds, at a pixel of edge
        level L, (255 x L) / 256: L - 1 for every partial level. The level that drew it is the
        stored value plus one (and 255 stays 255). */
    constexpr juce::uint32 edgeLevelOfCoverage (juce::uint32 stored) noexcept
    {
        return stored == 255 ? 255 : stored + 1;
    }

    //==============================================================================
    /** The edge-table level clamp (EdgeTable's constructor, juce_EdgeTable.cpp): a shape is
        scanned over the clip's bounds, and an edge at or beyond their right side is moved to
        1/256 of a pixel inside it. The last pixel of a row that the shape covers to or past that
        side takes this level instead of full coverage. */
    constexpr juce::uint32 levelAtClipBoundsRight = 254;

    /** Whether a rectangle's pixels fill as this level rule says: the edge table of a shape is
        made over the clip's bounds, so two clips give the same levels to a shape (all of whose
        pixels lie in rows both share) only when their bounds meet the shape's columns alike. */
    bool sameEdgeLimits (juce::Rectangle<int> clipBounds, juce::Rectangle<int> otherClipBounds, juce::Rectangle<int> shapeColumns) noexcept;

    /** Strokes (Graphics::strokePath, juce_GraphicsContext.cpp, and SavedStateBase::fillPath and
        fillShape, juce_RenderingHelpers.h): the outline is made in the graphics' own coordinates
        with the physical pixel scale as its extra accuracy, then scanned into an edge table over
        the clip's bounds under the whole transform, which the clip then cuts and the fill fills.
        RasterisedStroke makes that table itself, once for the stroke and its glow's mask; where
        a pixel to spare lies between the outline and the table's sides no edge is held at them
        (the clamp above), and the levels are those of a table over any such bounds. */

    //==============================================================================
    /** Image draws (SoftwareRendererSavedState::renderImage, juce_RenderingHelpers.h): a
        transform within this tolerance of a plain translation in each matrix entry is a blit. */
    constexpr float translationTolerance = 0.002f;

    /** The blit's whole-pixel test: the translation is taken in 1/256 of a pixel, truncated,
        and it blits without resampling when the top three bits of each fraction are clear (or
        when resampling is off), at ((t + 128) >> 8). Otherwise it resamples, and so the direct
        drawing does not apply: nullopt. */
    std::optional<juce::Point<int>> blitPosition (const juce::AffineTransform& transform, bool lowResamplingQuality) noexcept;

    //==============================================================================
    /** A vertical linear gradient as the renderer fills with it (fillShape and
        GradientPixelIterators::Linear, juce_RenderingHelpers.h): the gradient's points moved up
        and left by half a pixel in the target's pixels, a lookup table of 3 entries a pixel of
        its length (ColourGradient::createLookupTable), and each target row's colour at the
        entry (row x scale - start) >> 12, clamped to the table. */
    class VerticalGradient final
    {
    public:
        /** Makes the table for the gradient drawn through transform (the gradient's coordinates
            to the target's pixels); kept while both stay as they were, and its storage is
            reused. Check isVertical before colourOfRow. */
        void prepare (const juce::ColourGradient& gradient, const juce::AffineTransform& transform);

        bool isVertical() const noexcept        { return vertical; }

        /** The colour the renderer gives every pixel of a target row. */
        juce::PixelARGB colourOfRow (int row) const noexcept
        {
            return table[(size_t) juce::jlimit (0, last, (row * scale - start) >> 12)];
        }

    private:
        juce::ColourGradient madeFor;
        juce::AffineTransform madeWith;
        bool made = false, vertical = false;
        std::vector<juce::PixelARGB> table;
        int last = 0, scale = 0, start = 0;
    };
}
