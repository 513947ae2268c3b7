#pragma once

#include "analysis/SpectrogramColumns.h"
#include "canvas/VizWidget.h"
#include "widgets/analysis/SpectrogramPhasePictures.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

class AnalysisTap;

/** A scrolling time-frequency picture of the analysis tap's mono mix: every frame the newest
    samples become one column (or row, when vertical) of colours on a log frequency axis from
    20 Hz to half the rate (at most 20 kHz), written into a ring image that paint shows oldest
    first. "Classic" is a Hann-windowed FFT, "Sharp" the reassigned multitaper analysis.

    Nothing is analysed before the first resized, which makes the picture and the tables.
    Message thread only; the tap is read without a lock. */
class SpectrogramWidget final : public VizWidget
{
public:
    /** The tap is not owned: the processor outlives every widget. */
    explicit SpectrogramWidget (AnalysisTap* tapToRead);
    ~SpectrogramWidget() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void tick() override;
    void setColourMap (int index) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    /** Pixels along the frequency axis and along the time axis of the picture. */
    int frequencyRows() const noexcept;
    int timeColumns() const noexcept;

    /** The "FFT size" row's index: 0 Auto, else 1 + the built order's position in 10..14. */
    int fftSizeChoiceIndex() const noexcept;

    /** Whether the last paint drew a picture kept at physical pixels. */
    bool keepsPicture() const noexcept { return keptPicture.isValid() || phasePictures.picturesKept() > 0; }

    /** How many pictures for the phases of a fractional display scale are kept. */
    int phasePicturesKept() const noexcept { return phasePictures.picturesKept(); }

    /** Where the picture is read: pixel of a frequency row at a time column. */
    juce::Point<int> pixelOf (int row, int column) const noexcept;

    AnalysisTap* const tap;
    SpectrogramColumns analysis;   // tables, transform buffers, columnPower and the built order
    int order = 12;
    std::vector<float> smoothedColumn;
    bool reassign = false;
    float smoothAlpha = 0.75f;
    bool autoFft = true;
    float tilt = 3.0f;
    int colorMap = 1;
    int orientation = 0;        // 0 time runs left to right, 1 top to bottom
    int levelCurve = 0;         // 0 logarithmic, 1 linear amplitude
    float brightness = 0.0f;
    bool showFlags[2] { true, true };   // background until a picture exists; guides (stored only)
    juce::Image image;
    int writePos = 0;
    bool imageReady = false;
    std::vector<float> left, right, mid;
    std::vector<float> columnDb;
    std::vector<juce::PixelARGB> colourLut;
    int lutColourMap = -1;
    juce::uint32 lutAccentHash = 0;
    juce::uint32 lutBackground = 0;

    bool& showBg = showFlags[0];
    bool& showGuides = showFlags[1];

private:
    void refreshColourTable();
    /** Draws the ring oldest first, or each part at its own time positions in ring order. */
    void drawRing (juce::Graphics& g, bool inRingOrder) const;
    /** At a display scale of 2 or 4 on whole pixels, draws the kept picture of the ring at
        physical pixels; false where the ring must be drawn through the framework. */
    bool paintKeptPicture (juce::Graphics& g);
    void updateKeptPicture (int scale);

    // The ring as the framework draws it at an exact display scale, kept in ring order (time
    // position p at physical pixels from scale x p), so a frame redraws only the columns
    // written since and the ones next to them and to the ends, not the whole picture.
    juce::Image keptPicture;
    const void* keptSource = nullptr;   // the ring image's pixels the picture was made from
    int keptScale = 0;
    int keptOrientation = -1;
    int keptWritePos = 0;
    static constexpr size_t maxWrittenSince = 64;
    std::vector<int> writtenSince;      // time positions written since the picture was updated
    bool keptOverflow = true;

    // At other scales than 1, 2 and 4, pictures of the ring for each phase of its parts.
    SpectrogramPhasePictures phasePictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramWidget)
};

/** The factory's builder: a spectrogram reading the processor's analysis tap. */
std::unique_ptr<VizWidget> makeSpectrogramWidget (AnalysisTap* tap);
