/*
 * Turns the newest samples into one line of colours per tick and shows the lines as a scrolling
 * picture. tick reads the tap, has the analysis fill columnPower, maps the result to colours and
 * writes them at writePos in a ring image, so writePos is also the oldest position. paint unrolls
 * that ring, preferring pictures already scaled to physical pixels: its own kept picture, then the
 * phase pictures, then a direct draw. resized must have run before tick does anything, since it
 * makes the image and the tables. Levels become colours when written, so later changes of look
 * touch new columns only.
 */
#include "widgets/analysis/SpectrogramWidget.h"

#include "analysis/MeterHelpers.h"
#include "canvas/SettingsStack.h"
#include "engine/AnalysisTap.h"
#include "processor/SettingValueForms.h"
#include "ui/ColourMaps.h"
#include "ui/ThemePalette.h"
#include "ui/render/PixelAnchor.h"

#include <array>
#include <cmath>

namespace
{
    // The "Smoothing" row's weights of the new column and the "Tilt" row's dB per octave.
    constexpr std::array<float, 3> smoothingAlphas { 1.0f, 0.75f, 0.5f };
    // Both arrays are indexed by the choice index of their settings row, so their order has to
    // match the labels given in createSettingsPanel.
    constexpr std::array<int, 3> tilts { 0, 3, 6 };
}

SpectrogramWidget::SpectrogramWidget (AnalysisTap* tapToRead) : tap (tapToRead)
{
    // The tick notes written columns without taking memory.
    writtenSince.reserve (maxWrittenSince);
}

SpectrogramWidget::~SpectrogramWidget() = default;

int SpectrogramWidget::frequencyRows() const noexcept
{
    return orientation == 1 ? image.getWidth() : image.getHeight();
}

int SpectrogramWidget::timeColumns() const noexcept
{
    return orientation == 1 ? image.getHeight() : image.getWidth();
}

// The one place that swaps the axes: the row becomes x when vertical and y otherwise. Any
// orientation other than 1 counts as horizontal, as in frequencyRows and timeColumns, and the
// three have to agree or tick would write outside the image.
juce::Point<int> SpectrogramWidget::pixelOf (int row, int column) const noexcept
{
    return orientation == 1 ? juce::Point<int> (row, column) : juce::Point<int> (column, row);
}

int SpectrogramWidget::fftSizeChoiceIndex() const noexcept
{
    if (autoFft)
        return 0;

    // Reads the order the tables were really built with, not the wanted one. Order 12 gives 1 + 12
    // - 10 = 3, the "4096" entry; an order outside the range shows the first fixed size.
    const auto built = analysis.builtOrder;
    return built >= SpectrogramColumns::minOrder && built <= SpectrogramColumns::maxOrder
               ? 1 + built - SpectrogramColumns::minOrder
               : 1;
}

//==============================================================================
void SpectrogramWidget::resized()
{
    // At least 4 pixels each way, so that a widget with no size yet still gets a valid image.
    const auto w = getWidth() < 5 ? 4 : getWidth();
    const auto h = getHeight() < 5 ? 4 : getHeight();
    juce::Image fresh (juce::Image::RGB, w, h, true);

    // The old picture is stretched into the new one and unrolled on the way: the older part, from
    // writePos to the end, goes first and the newer part follows. This is what allows writePos to
    // restart at 0 below, where the oldest column now lies.
    if (imageReady && image.isValid() && image.getWidth() > 0 && image.getHeight() > 0)
    {
        juce::Graphics g (fresh);

        if (orientation == 1)
        {
            const auto oldH = image.getHeight();
            const auto l = juce::jlimit (0, h, juce::roundToInt ((double) (oldH - writePos) / oldH * h));
            g.drawImage (image, 0, 0, w, l, 0, writePos, image.getWidth(), oldH - writePos);

            if (writePos > 0 && l < h)
                g.drawImage (image, 0, l, w, h - l, 0, 0, image.getWidth(), writePos);
        }
        else
        {
            const auto oldW = image.getWidth();
            // The share of the new width that the older part takes. With 400 old columns, writePos
            // 100 and a new width of 800, l is 600: the 300 older columns fill 0 to 599 and the
            // 100 newer ones 600 to 799.
            const auto l = juce::jlimit (0, w, juce::roundToInt ((double) (oldW - writePos) / oldW * w));
            g.drawImage (image, 0, 0, l, h, writePos, 0, oldW - writePos, image.getHeight());

            if (writePos > 0 && l < w)
                g.drawImage (image, l, 0, w - l, h, 0, 0, writePos, image.getHeight());
        }
    }

    image = fresh;
    writePos = 0;
    imageReady = true;
    // The ring was replaced and its write position reset, so neither the list of written columns
    // nor the pictures made from the old ring describe it any more.
    keptOverflow = true;
    phasePictures.clear();

    const auto axis = orientation == 1 ? w : h;

    // More frequency rows get a longer transform: 300 rows choose order 12, 420 or more choose 13,
    // and fewer than 240 choose 11. With a fixed size, order stays as the user or the settings
    // left it.
    if (autoFft)
        order = axis >= 420 ? 13 : (axis < 240 ? 11 : 12);

    analysis.buildTables (order);
    // The row count may have changed; tick starts the smoothing again from zero at the right size.
    smoothedColumn.clear();
}

void SpectrogramWidget::refreshColourTable()
{
    const auto accentHash = appAccentPaint.hash();
    const auto background = ThemePalette::wellBackground.getARGB();

    // The table depends on the map, the accent paint and the background, so all three are
    // compared. The size test forces the first build.
    if (colorMap == lutColourMap && accentHash == lutAccentHash && background == lutBackground && colourLut.size() == 256)
        return;

    colourLut.resize (256);

    // The exponent above 1 moves middle levels towards the low end of the map: entry 128 takes the
    // colour at about 0.42 instead of 0.50. The ends 0 and 1 stay where they are.
    for (int k = 0; k < 256; ++k)
        colourLut[(size_t) k] = colourMapColour (colorMap, std::pow ((float) k / 255.0f, 1.25f)).getPixelARGB();

    lutColourMap = colorMap;
    lutAccentHash = accentHash;
    lutBackground = background;
}

void SpectrogramWidget::tick()
{
    if (! imageReady || ! image.isValid() || ! analysis.isBuilt() || tap == nullptr)
        return;

    const auto n = analysis.getSize();
    tap->readLatestWithMid (left, right, mid, n);
    const auto sampleRate = tap->getSampleRate();
    const auto rows = frequencyRows();
    const auto columns = timeColumns();
    const auto top = SpectrogramColumns::topFrequency (sampleRate);

    columnDb.assign ((size_t) rows, -100.0f);

    // Either analysis leaves its result in analysis.columnPower, one power value per frequency
    // row, so everything below is shared by both modes.
    if (reassign)
        analysis.reassignedColumn (mid, sampleRate, rows);
    else
        analysis.classicColumn (mid, sampleRate, rows);

    auto& power = analysis.columnPower;
    // The loops below index this vector up to rows, so a shorter result is filled up with silence.
    power.resize ((size_t) rows, 0.0f);

    // A weight of 1 means no smoothing, and the step is skipped.
    if (smoothAlpha < 0.999f)
    {
        if ((int) smoothedColumn.size() != rows)
            smoothedColumn.assign ((size_t) rows, 0.0f);

        for (size_t i = 0; i < (size_t) rows; ++i)
        {
            // A running average of power, taken before the conversion to dB. With a weight of
            // 0.75, a steady power of 1 after silence gives 0.75, then 0.9375. The result replaces
            // the raw power, which the dB loop reads next.
            const auto v = (1.0f - smoothAlpha) * smoothedColumn[i] + smoothAlpha * power[i];
            smoothedColumn[i] = v;
            power[i] = v;
        }
    }

    for (int i = 0; i < rows; ++i)
    {
        const auto p = power[(size_t) i];
        // Scaled so that a power of (n / 2) squared is amplitude 1, or 0 dB. Zero power is kept
        // away from the logarithm and becomes the floor of -100 dB.
        const auto a = p > 0.0f ? std::sqrt (p) * 2.0f / (float) n : 0.0f;
        const auto db = a > 0.0f ? juce::jmax (20.0f * std::log10 (a), -100.0f) : -100.0f;
        const auto frequency = SpectrogramColumns::rowFrequency (i, top, rows);
        // The tilt works above 1 kHz only, because the ratio is held at 1 or more: at 3 dB per
        // octave, 4 kHz is two octaves up and gains 6 dB, while 500 Hz gains nothing. It is added
        // after the floor, so silent high rows rise above -100 too.
        columnDb[(size_t) i] = db + tilt * (float) std::log2 (juce::jmax (frequency / 1000.0, 1.0));
    }

    refreshColourTable();

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int i = 0; i < rows; ++i)
        {
            const auto u = MeterHelpers::levelToUnit (columnDb[(size_t) i], levelCurve, brightness);
            // Rounded to the nearest table entry and limited to the table: a level of 0.5 gives
            // 128.
            const auto k = juce::jlimit (0, 255, (int) (u * 255.0f + 0.5f));
            const auto at = pixelOf (i, writePos);
            pixels.setPixelColour (at.x, at.y, juce::Colour (colourLut[(size_t) k]));
        }
    }

    // Beyond a few dozen columns the kept picture is made again whole.
    if (writtenSince.size() < maxWrittenSince)
        writtenSince.push_back (writePos);
    else
        keptOverflow = true;

    phasePictures.columnWritten();
    // After the last column the position wraps to 0 and the oldest column is overwritten next.
    writePos = (writePos + 1) % juce::jmax (columns, 1);
    repaint();
}

// Columns already in the ring keep their old colours; the next tick rebuilds the table and writes
// in the new map.
void SpectrogramWidget::setColourMap (int index)
{
    colorMap = index;
    repaint();
}

//==============================================================================
void SpectrogramWidget::paint (juce::Graphics& g)
{
    if (imageReady && image.isValid())
    {
        // Only one kind of scaled picture is held at a time. When the kept picture serves, the
        // phase pictures are freed; when it can't, it is freed itself and marked for a whole
        // redraw, since columns may go unrecorded until it is needed again.
        if (paintKeptPicture (g))
        {
            phasePictures.clear();
        }
        else
        {
            keptPicture = {};
            keptOverflow = true;

            if (! phasePictures.paint (g, image, writePos, orientation == 1))
                drawRing (g, false);
        }
    }
    else if (showBg)
    {
        g.fillAll (juce::Colour (0xff0a0a0cu));
    }
}

void SpectrogramWidget::drawRing (juce::Graphics& g, bool inRingOrder) const
{
    SpectrogramPhasePictures::drawRing (g, image, writePos, orientation == 1, inRingOrder);
}

bool SpectrogramWidget::paintKeptPicture (juce::Graphics& g)
{
    // Only where the framework's resampling is exact in binary fractions and the widget lies
    // on whole pixels does a picture drawn once equal the one the framework draws each frame.
    const auto placement = SpectrogramPhasePictures::placementOf (g);

    if (! placement.has_value())
        return false;

    const auto [scale, origin, clip] = *placement;

    if ((scale != 2.0f && scale != 4.0f) || origin.x != std::floor (origin.x) || origin.y != std::floor (origin.y))
        return false;

    // Nothing is visible, which counts as drawn: returning false would make paint throw the kept
    // picture away.
    if (clip.isEmpty())
        return true;

    const auto s = (int) scale;
    updateKeptPicture (s);

    const PixelAnchor anchor (g, {});
    const auto w = image.getWidth(), h = image.getHeight();

    // The framework leaves the last column of the clip a 256th uncovered where an image reaches
    // it: that column's logical pixel is drawn through the framework, and the picture up to it.
    const auto clipColumns = clip.getRight() - (int) origin.x;
    // Finds the logical pixel holding the clip's last physical column, or -1 when the clip reaches
    // past the image. At scale 2 with 400 columns and a clip ending at the image's edge,
    // clipColumns is 800, framedColumn is 399 and the picture supplies the first 798 physical
    // columns.
    const auto framedColumn = clipColumns <= s * w ? (clipColumns + s - 1) / s - 1 : -1;
    const auto shownColumns = framedColumn >= 0 ? s * framedColumn : s * w;

    // part is a rectangle of the kept picture, and pictureOrigin is where that picture's corner
    // lands, so their sum is the place on screen. The width is cut there to end at shownColumns,
    // and a part cut to nothing is skipped.
    const auto drawPart = [&] (juce::Rectangle<int> part, juce::Point<int> pictureOrigin)
    {
        part.setWidth (juce::jmin (part.getWidth(), shownColumns - (pictureOrigin.x + part.getX())));

        if (! part.isEmpty())
            anchor.draw (g, keptPicture, part, pictureOrigin);
    };

    if (orientation == 1)
    {
        drawPart ({ 0, s * writePos, s * w, s * (h - writePos) }, { 0, -s * writePos });
        drawPart ({ 0, 0, s * w, s * writePos }, { 0, s * (h - writePos) });
    }
    else
    {
        // The kept picture is in ring order, so it is shown as two shifted pieces, oldest first.
        // At scale 2 with w 400 and writePos 100, picture columns 200 to 799 land at 0, then
        // columns 0 to 199 land at 600.
        drawPart ({ s * writePos, 0, s * (w - writePos), s * h }, { -s * writePos, 0 });
        drawPart ({ 0, 0, s * writePos, s * h }, { s * (w - writePos), 0 });
    }

    if (framedColumn >= 0)
    {
        // The clip narrows the framework's drawing of the whole ring to that one logical column;
        // the saved state restores the caller's clip afterwards.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (framedColumn, 0, 1, h);
        drawRing (g, false);
    }

    return true;
}

void SpectrogramWidget::updateKeptPicture (int s)
{
    const auto w = image.getWidth(), h = image.getHeight();
    const auto columns = juce::jmax (1, timeColumns());
    // One more column at the right than the ring needs, always within the region drawn: no
    // part of the ring ends at the region's right edge, where the framework leaves a column
    // a 256th uncovered.
    const auto sizeMatches = keptPicture.isValid() && keptPicture.getWidth() == (w + 1) * s && keptPicture.getHeight() == h * s;
    // The whole picture is redrawn when its size, source, scale or orientation differs, or when
    // the written columns don't account for the distance the write position has moved. From 390 in
    // a ring of 400, 20 written columns must end at 10.
    const auto whole = keptOverflow || ! sizeMatches || keptSource != image.getPixelData() || keptScale != s
                       || keptOrientation != orientation
                       || (keptWritePos + (int) writtenSince.size()) % columns != writePos;

    // No column was written since the last update, so a repaint for another reason reuses the
    // picture as it is.
    if (! whole && writtenSince.empty())
        return;

    juce::RectangleList<int> region;

    if (whole)
    {
        if (! sizeMatches)
            keptPicture = juce::Image (juce::Image::ARGB, (w + 1) * s, h * s, false, juce::SoftwareImageType());

        region.add (keptPicture.getBounds());
    }
    else
    {
        // A physical pixel blends the time positions on either side of it, and each part's
        // ends stand alone: what was written changes its neighbours too, and the ends of the
        // parts moved with the write position.
        const auto add = [&] (int position)
        {
            // Neighbours wrap round the ring: position -1 of 400 becomes 399. Adding columns
            // before the second remainder is needed because C++ gives a negative remainder for a
            // negative number.
            position = ((position % columns) + columns) % columns;
            region.add (orientation == 1 ? juce::Rectangle<int> (0, position * s, w * s, s)
                                         : juce::Rectangle<int> (position * s, 0, s, h * s));
        };

        // For example, with columns 100 and 101 written since an update at 100, this adds 99 to
        // 102, and the ends below add 99, 100, 101 and 102 again. Four strips are redrawn, not the
        // whole ring.
        for (const auto position : writtenSince)
            for (const auto next : { position - 1, position, position + 1 })
                add (next);

        for (const auto end : { keptWritePos, writePos })
            for (const auto next : { end - 1, end })
                add (next);

        // One row of the spare column is enough to carry the region's right edge beyond the ring,
        // whichever strips were added.
        region.add ({ w * s, 0, s, 1 });
    }

    {
        // The renderer is limited to the region, so drawRing can issue the complete ring and only
        // the listed strips change.
        juce::LowLevelGraphicsSoftwareRenderer context (keptPicture, {}, region);
        juce::Graphics pictureGraphics (context);
        pictureGraphics.addTransform (juce::AffineTransform::scale ((float) s));
        drawRing (pictureGraphics, true);
    }

    // Records what the picture now shows, for the comparison at the next update. The list is
    // emptied only here, after the drawing that used it.
    keptSource = image.getPixelData();
    keptScale = s;
    keptOrientation = orientation;
    keptWritePos = writePos;
    writtenSince.clear();
    keptOverflow = false;
}

//==============================================================================
void SpectrogramWidget::saveSettings (juce::XmlElement& e) const
{
    using namespace settingforms;

    e.setAttribute ("reassign", flagText (reassign));
    e.setAttribute ("smoothAlpha", numberText (smoothAlpha));
    e.setAttribute ("autoFft", flagText (autoFft));
    // Stores the order in use, which in auto mode is the one resized chose.
    e.setAttribute ("fftOrder", analysis.builtOrder);
    e.setAttribute ("tilt", numberText (tilt));
    e.setAttribute ("colorMap", colorMap);
    e.setAttribute ("spectroOrient", orientation);
    e.setAttribute ("spectroCurve", levelCurve);
    e.setAttribute ("spectroBoost", numberText (brightness));
    writeBackgroundAndGuides (e, showFlags);
}

void SpectrogramWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    reassign = readFlag (e, "reassign", reassign);
    smoothAlpha = (float) readNumber (e, "smoothAlpha", smoothAlpha);
    autoFft = readFlag (e, "autoFft", autoFft);

    // In auto mode the stored order is ignored and resized goes on choosing it. A fixed order is
    // limited to the supported range before the tables are built from it.
    if (! autoFft)
    {
        order = juce::jlimit (SpectrogramColumns::minOrder, SpectrogramColumns::maxOrder, readInt (e, "fftOrder", order));
        analysis.buildTables (order);
    }

    tilt = (float) readNumber (e, "tilt", tilt);
    colorMap = readInt (e, "colorMap", colorMap);
    orientation = readInt (e, "spectroOrient", orientation);
    levelCurve = readInt (e, "spectroCurve", levelCurve);
    brightness = (float) readNumber (e, "spectroBoost", brightness);
    readBackgroundAndGuides (e, showFlags);
    repaint();
}

// The rows' callbacks hold a plain pointer to this widget, so the panel must not be used after the
// widget is gone. Each callback changes the setting first and then reports it through onChanged,
// which may be null.
std::unique_ptr<juce::Component> SpectrogramWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();

    auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    auto shownSmoothing = 1;

    // Compared with a tolerance because the weight is a float that may come from stored text. A
    // weight matching no entry, such as 0.6, shows "Light" but stays in force until a choice is
    // made.
    for (size_t i = 0; i < smoothingAlphas.size(); ++i)
        if (std::abs (smoothingAlphas[i] - smoothAlpha) <= 0.01f)
            shownSmoothing = (int) i;

    auto shownTilt = 0;

    for (size_t i = 0; i < tilts.size(); ++i)
        if (tilts[i] == (int) tilt)
            shownTilt = (int) i;

    page->addSection ("Analysis");
    page->addChoice ("Mode", { "Classic", "Sharp" }, reassign ? 1 : 0,
                     [this, changed] (int index) { reassign = index == 1; changed(); });
    page->addChoice ("Curve", { "Logarithmic", "Linear" }, levelCurve,
                     [this, changed] (int index) { levelCurve = index; changed(); });
    page->addChoice ("Smoothing", { "Off", "Light", "Medium" }, shownSmoothing,
                     [this, changed] (int index)
                     {
                         if (index >= 0 && index < (int) smoothingAlphas.size())
                             smoothAlpha = smoothingAlphas[(size_t) index];

                         changed();
                     });
    page->addChoice ("FFT size", { "Auto", "1024", "2048", "4096", "8192", "16384" }, fftSizeChoiceIndex(),
                     [this, changed] (int index)
                     {
                         if (index == 0)
                         {
                             autoFft = true;
                             // The automatic order is chosen in resized, so it is run again even
                             // though the size is the same.
                             resized();
                         }
                         else if (index >= 1)
                         {
                             autoFft = false;
                             // Index 1 is order 10, or 1024 points; index 3 is order 12, or 4096.
                             order = 9 + index;
                             analysis.buildTables (order);
                         }

                         changed();
                     });
    page->addChoice ("Tilt", { "0 dB/oct", "3 dB/oct", "6 dB/oct" }, shownTilt,
                     [this, changed] (int index)
                     {
                         if (index >= 0 && index < (int) tilts.size())
                             tilt = (float) tilts[(size_t) index];

                         changed();
                     });
    page->addSection ("Look");
    page->addChoice ("Orientation", { "Horizontal", "Vertical" }, orientation,
                     [this, changed] (int index)
                     {
                         // Choosing the current orientation again must not run resized, which
                         // would redraw the picture for nothing.
                         if (index == orientation)
                             return;

                         orientation = index;
                         smoothedColumn.clear();
                         resized();
                         repaint();
                         changed();
                     });
    page->addChoice ("Gradient", colourMapNames(), colorMap,
                     [this, changed] (int index) { colorMap = index; changed(); });
    // Dragging updates the value and repaints at once; the shared change callback is handed over
    // separately. The new brightness shows in columns written from the next tick on.
    page->addSlider ("Brightness", 0.0, 1.0, 0.02, brightness,
                     [this] (double value)
                     {
                         brightness = (float) value;
                         repaint();
                     },
                     changed, {});
    page->addBackgroundAndGuides (showFlags, this, changed, false);
    return page;
}

std::unique_ptr<VizWidget> makeSpectrogramWidget (AnalysisTap* tap)
{
    return std::make_unique<SpectrogramWidget> (tap);
}
