#include "ui/WidgetPaintStyle.h"

#include "ui/ThemePalette.h"

namespace WidgetPaintStyle
{
    void set (bool newGlowOn, float newAmount, const AccentPaint& paint)
    {
        glowOn = newGlowOn;
        amount = newAmount;
        widgetPaintOverride = paint;
        active = true;
    }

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
