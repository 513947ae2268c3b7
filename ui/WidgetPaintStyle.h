#pragma once

#include "ui/AccentPaint.h"

/** The application's glow switch and amount, set by the editor from the settings. */
inline bool appGlowEnabled = true;
inline float appGlowAmount = 1.0f;

/** The paint values a widget frame publishes while its widget paints, so that shared painters
    follow the widget they draw for. Message thread only; painting never nests except through
    Scope, which restores what it found. */
namespace WidgetPaintStyle
{
    inline bool active = false;
    inline bool glowOn = true;
    inline float amount = 1.0f;
    inline AccentPaint widgetPaintOverride;

    void set (bool glowOn, float amount, const AccentPaint& paint);
    void clear();
    bool isActive();
    bool glowEnabled();
    float glowAmount();

    /** The accent painters should use now: the published one while active, else the app's. */
    const AccentPaint& effectivePaint();

    /** Publishes values for its lifetime and restores the previous four afterwards. */
    class Scope final
    {
    public:
        Scope (bool glowOn, float amount, const AccentPaint& paint);
        ~Scope();

    private:
        bool savedActive, savedGlowOn;
        float savedAmount;
        AccentPaint savedPaint;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };
}

/** The blur radius of one glow layer: radiusFactor x radius x the effective glow amount, rounded,
    then made even towards zero; anything below 2 becomes 1. So a layer radius is 1 or an even
    number of at least 2. Logical pixels. */
int glowLayerRadius (float radiusFactor, float radius);
