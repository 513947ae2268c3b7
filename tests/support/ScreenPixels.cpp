/*
 * Copies a rectangle of the X root window into a JUCE image over a connection opened and closed
 * within the call, so no state stays behind between grabs.
 */
#include "support/ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tonefold::test
{
juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr || area.isEmpty())
    {
        if (display != nullptr)
            XCloseDisplay (display);

        return {};
    }

    // Whatever the process drew must have reached the server before it is read back.
    XSync (display, False);

    // Reading beyond the screen's edge is an error: only the part on the screen is read.
    const auto screen = DefaultScreen (display);
    // The result can be smaller than asked for: an area at x = -10 and 100 wide becomes x = 0 and
    // 90 wide, and image pixel (0, 0) is then screen column 0.
    area = area.getIntersection ({ 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) });

    if (area.isEmpty())
    {
        XCloseDisplay (display);
        return {};
    }

    const auto root = DefaultRootWindow (display);
    auto* pixels = XGetImage (display, root, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                              (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    juce::Image image;

    if (pixels != nullptr)
    {
        // Not cleared, since the loops below write every pixel.
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto value = XGetPixel (pixels, x, y);
                // The shifts expect eight bits per channel with red on top: 0xFF8040 gives red
                // 255, green 128, blue 64.
                const auto red = (juce::uint8) ((value & pixels->red_mask) >> 16);
                const auto green = (juce::uint8) ((value & pixels->green_mask) >> 8);
                const auto blue = (juce::uint8) (value & pixels->blue_mask);
                out.setPixelColour (x, y, juce::Colour (red, green, blue));
            }
        }

        XDestroyImage (pixels);
    }

    XCloseDisplay (display);
    return image;
}
} // namespace tonefold::test
