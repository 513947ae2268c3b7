#pragma once

#include <JuceHeader.h>

/** A cheap halo without blur: five wider, fainter strokes of the path under a line, in the
    colour's red, green and blue. Draws nothing while the glow is off, for an empty path or for an
    alpha at or below 0. strokeWidth is the line's own width in logical pixels. */
void strokeGlowHalo (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float strokeWidth, float alpha);

/** strokeGlowHalo filled with the gradient: each stop keeps its red, green and blue and takes
    the pass's alpha. */
void strokeGlowHaloGradient (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                             float strokeWidth, float alpha);

/** Lifts a colour towards full brightness for glowing traces: every channel times gain, unless
    that would push the brightest channel past full, in which case the brightest becomes full.
    The alpha (0..1) is clamped. */
juce::Colour brightenColour (juce::Colour colour, float gain, float alpha);
