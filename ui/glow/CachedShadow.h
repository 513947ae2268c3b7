#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

/** Soft drop shadows (one to three layers) of a filled or stroked path. Each layer keeps its
    blurred alpha mask in physical pixels, made for the fraction of a pixel the path's origin
    falls on (see PixelAnchor), so that it is drawn on whole pixels at every display scale: a
    colour or offset change only redraws the mask, and the blur runs again only when the path,
    the stroke, the layer's radius or spread, the display scale or that fraction changed.
    Message thread only. */
class CachedShadow final
{
public:
    struct Layer
    {
        juce::Colour colour { 0x00000000u };
        int radius = 1;                  // blur radius in logical pixels
        juce::Point<int> offset;         // logical pixels
        int spread = 0;                  // grows the shape before blurring, logical pixels
    };

    static constexpr int maxLayers = 3;

    CachedShadow() = default;

    /** One to three layers; extra layers are ignored. */
    explicit CachedShadow (std::initializer_list<Layer> layers);

    int getNumLayers() const noexcept   { return (int) layers.size(); }
    const Layer& getLayer (int index) const;

    /** Recolours without blurring again. */
    void setColour (int layer, juce::Colour colour);
    /** Moves the shadow without blurring again. */
    void setOffset (int layer, juce::Point<int> offset);
    /** Blurs again at the next render when the value changed. */
    void setRadius (int layer, int radius);
    /** Blurs again at the next render when the value changed. */
    void setSpread (int layer, int spread);

    /** Draws every layer of the filled path, behind whatever is drawn next. */
    void render (juce::Graphics& g, const juce::Path& path);
    /** Draws every layer of the path stroked with the given stroke. */
    void render (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke);

    /** Composites every layer of the path (stroked when a stroke is given) over a software ARGB
        image, blurred at scale physical pixels per logical pixel: the path's point p lands on
        image position p x scale + targetOrigin (which may fall between pixels). Faster than a
        Graphics for a caller that owns the image, and with no transform there is no resampling.
        With a part to clear given, the image is transparent outside that part and is to be
        transparent inside it before the layers go in: it is cleared where the first layer does
        not reach, and the first layer is written (what blending it over nothing gives) rather
        than blended. Returns the part of the image it touched. */
    juce::Rectangle<int> renderInto (juce::Image& target, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                     float scale, juce::Point<float> targetOrigin,
                                     std::optional<juce::Rectangle<int>> clearFirst = std::nullopt);

    /** As renderInto, but only the layers' coverage: composites each layer's alpha (its colour's
        alpha times the mask) over a single-channel image, for a caller that colours the result
        itself. Returns the part of the image it touched. */
    juce::Rectangle<int> renderAlphaInto (juce::Image& target, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                          float scale, juce::Point<float> targetOrigin);

    /** Makes every layer's mask ready for the path at the scale (physical pixels per logical
        pixel), its origin falling phase (0 to 1) into a pixel, blurring only the layers that
        need it. */
    void prepare (const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke, float scale,
                  juce::Point<float> phase = {});

    /** For a shadow that has drawn nothing yet: takes on the other's kept blurs of single pieces,
        for each layer the two have, with that layer's radius and spread, and the scale and stroke
        they were made at. The same piece met in this shadow's paths is then not blurred again; a
        change of radius, spread, scale or stroke drops them as it drops this shadow's own. The
        masks are shared, not copied. */
    void shareKeptBlurs (const CachedShadow& other);

    /** How many blurs have been made so far: each of one layer's whole shape, or of one piece of
        it (a subpath apart from the others) that no earlier blur of the layer had. */
    int getBlurCount() const noexcept   { return blurCount; }

private:
    /** The blurred mask of one separate piece of a path (one subpath), kept so that the same
        piece elsewhere, or again in a later path, needs no new blur. */
    struct Stamp
    {
        juce::Path piece;                        // physical pixels, moved so its bounds start in [0, 1)
        juce::uint64 hash = 0;                   // of piece
        juce::Image mask;                        // single channel; null when the piece shows nothing
        juce::Point<int> origin;                 // of the mask, relative to the piece's whole-pixel corner
        juce::uint32 lastUse = 0;                // the layer update that last used it
    };

    struct CachedLayer
    {
        Layer layer;
        juce::Image mask;                        // single channel, physical pixels
        juce::Point<int> origin;                 // of the mask, physical pixels
        bool valid = false;
        juce::Image tinted;                      // the mask in the layer's colour, premultiplied
        juce::Colour tintedColour;               // the colour tinted was made with
        bool tintValid = false;                  // tinted matches the current mask
        std::vector<Stamp> stamps;               // for the current radius, spread, stroke and scale, while they fit a budget
        juce::uint32 updates = 0;
        juce::Image sumStorage;                  // the sums of stamps are drawn into its corner
        juce::Colour blendedColour;              // the colour the current mask was last blended in, untinted
        bool blendedValid = false;
        int paintsOfMask = 0;                    // how often the current mask was drawn
        bool lastMaskPaintedOnce = false;        // the mask before it was drawn only once
    };

    /** One subpath of the path being blurred, at the display's scale. */
    struct Piece
    {
        juce::Path local;                        // moved by -corner
        juce::Point<int> corner;
        juce::uint64 hash = 0;
    };

    bool splitIntoPieces (const juce::Path& scaled, float reach, std::vector<Piece>&) const;

    /** A subpath (or several that meet) as a piece: moved to its bounds' whole-pixel corner and hashed. */
    static Piece makePiece (const juce::Path& part);

    /** Joins pieces until no two meet within reach of each other. */
    static void mergeMeetingPieces (std::vector<Piece>& pieces, float reach, bool nonZeroWinding);

    // More pieces than this are checked for overlaps no faster than blurring them whole.
    static constexpr size_t mostPieces = 256;

    bool composeFromStamps (CachedLayer&, const std::vector<Piece>&, float radius, float spread);
    bool newPiecesCostLessThanTheWhole (const CachedLayer&, const std::vector<Piece>&, float margin) const;
    static Stamp* findStamp (CachedLayer&, const Piece&);
    Stamp& stampFor (CachedLayer&, const Piece&, float radius, float spread);
    static void sumStamps (CachedLayer&, const std::vector<std::pair<const Stamp*, juce::Rectangle<int>>>& placed, juce::Rectangle<int> bounds);
    static void forgetOldStamps (CachedLayer&, juce::uint32 update, float scale);
    juce::Image blurShape (const juce::Path& shape, float radius, float spread, juce::Point<int>& maskOrigin);

    void renderLayers (juce::Graphics&, const juce::Path&, const std::optional<juce::PathStrokeType>&);
    juce::Rectangle<int> placeInTarget (const CachedLayer&, juce::Point<int> targetOrigin) const;

    /** Brings the masks up to date and calls composite (layer, mask, maskPosition, out, area) for
        each visible layer that reaches into the target; returns the area touched. */
    template <typename Composite>
    juce::Rectangle<int> compositeLayers (juce::Image& target, const juce::Path&, const std::optional<juce::PathStrokeType>&,
                                          float scale, juce::Point<float> position, Composite&& composite);
    void updateMasks (const juce::Path&, const std::optional<juce::PathStrokeType>&, float scale, juce::Point<float> phase);
    void blurLayer (CachedLayer&);
    static const juce::Image& tintedMask (CachedLayer&);

    std::vector<CachedLayer> layers;
    juce::Path cachedPath;
    std::optional<juce::PathStrokeType> cachedStroke;
    float cachedScale = 0.0f;
    juce::Point<float> cachedPhase;     // where the path's origin falls within a pixel
    int blurCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedShadow)
};
