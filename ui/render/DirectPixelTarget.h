#pragma once

#include <JuceHeader.h>

#include <memory>

/** The pixels a software renderer is drawing into, for owners that composite cached pixels
    themselves instead of going through the framework's path and image fills, which cost a few
    nanoseconds a pixel even where little changes. Usable when the graphics context is the
    framework's software renderer drawing into an ARGB or RGB image, clipped to rectangles, with
    an unrotated transform of equal scale in x and y; otherwise isValid is false and the owner
    draws through the context as usual. The pixels are drawn in their own colours, as fills after
    setting a colour are (the context's opacity does not apply).

    Physical pixel = logical pixel x getScale() + getOrigin(). Message thread only; valid until
    the context's state changes. */
class DirectPixelTarget final
{
public:
    explicit DirectPixelTarget (juce::Graphics& g);
    ~DirectPixelTarget();

    bool isValid() const noexcept                               { return data != nullptr; }
    float getScale() const noexcept                             { return scale; }
    juce::Point<float> getOrigin() const noexcept               { return origin; }

    /** The clip in physical pixels, within the image. */
    const juce::RectangleList<int>& getClip() const noexcept    { return clip; }

    /** A logical rectangle in physical pixels. */
    juce::Rectangle<float> toPhysical (juce::Rectangle<float> logical) const noexcept;

    /** Blends premultiplied ARGB pixels (lineStride bytes a row, the first one for area's top
        left corner) over the target inside area and clipTo, with the framework's arithmetic
        (each byte: source + destination x (256 - source alpha) / 256). */
    void blendPremultiplied (const juce::uint8* pixels, int lineStride, juce::Rectangle<int> area,
                             const juce::RectangleList<int>& clipTo) const;

    /** Hands every row of area inside clipTo to write (pixels, x, y, count, pixelStride): the
        first pixel's address, its x and y, how many pixels follow and how many bytes apart they
        are (4 for ARGB, 3 for RGB, blue first). A clip with holes hands over many short rows, so
        the writer is called directly rather than through a function object. */
    template <typename Write>
    void visitRows (juce::Rectangle<int> area, const juce::RectangleList<int>& clipTo, Write&& write) const
    {
        if (data == nullptr)
            return;

        for (const auto& rectangle : clipTo)
        {
            const auto part = rectangle.getIntersection (area);

            for (int y = part.getY(); y < part.getBottom(); ++y)
                write (data->getPixelPointer (part.getX(), y), part.getX(), y, part.getWidth(), data->pixelStride);
        }
    }

private:
    std::unique_ptr<juce::Image::BitmapData> data;
    juce::RectangleList<int> clip;
    float scale = 1.0f;
    juce::Point<float> origin;

    JUCE_DECLARE_NON_COPYABLE (DirectPixelTarget)
};
