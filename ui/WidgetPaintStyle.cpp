/*
 * Decides which glow switch, glow amount and accent paint shared painters see: the published
 * values while the active flag is set, otherwise the application's own, with glowLayerRadius
 * scaling its blur by whichever amount applies.
 */
#include "ui/WidgetPaintStyle.h"

#include "ui/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace WidgetPaintStyle
{
    void set (bool newGlowOn, float newAmount, const AccentPaint& paint)
    {
        glowOn = newGlowOn;
        amount = newAmount;
        widgetPaintOverride = paint;
        active = true;
    }

    // Only the flag is dropped; the published values stay stored, but the getters stop reading
    // them.
    void clear()
    {
        active = false;
    }

    bool isActive()
    {
        return active;
    }

    bool glowEnabled()
    {
        return active ? glowOn : appGlowEnabled;
    }

    float glowAmount()
    {
        return active ? amount : appGlowAmount;
    }

    const AccentPaint& effectivePaint()
    {
        return active ? widgetPaintOverride : getAppAccentPaint();
    }

    // The initialisers copy all four globals before set overwrites them, which is what lets scopes
    // nest.
    Scope::Scope (bool newGlowOn, float newAmount, const AccentPaint& paint)
        : savedActive (active), savedGlowOn (glowOn), savedAmount (amount), savedPaint (widgetPaintOverride)
    {
        set (newGlowOn, newAmount, paint);
    }

    Scope::~Scope()
    {
        active = savedActive;
        glowOn = savedGlowOn;
        amount = savedAmount;
        widgetPaintOverride = savedPaint;
    }
}

int glowLayerRadius (float radiusFactor, float radius)
{
    const auto wanted = (double) radiusFactor * (double) radius * (double) WidgetPaintStyle::glowAmount();

    // Zero, negative and NaN blur as little as possible; a radius beyond any image is as good
    // as a huge one.
    if (! (wanted > 0.0))
        return 1;

    // The cap keeps the conversion to int in range. As an example, 4.5 rounds to 5 and then
    // becomes 4.
    const auto rounded = (int) std::lround (std::min (wanted, 1.0e6));
    const auto even = (rounded / 2) * 2;
    return even < 2 ? 1 : even;
}
