#pragma once

/** The pixel sizes of one window video take, all even: the window as captured, the rows of window
    chrome cut from its top, the picture that is kept, and the size it is encoded at. */
struct VideoCaptureGeometry
{
    int windowWidth = 0, windowHeight = 0;
    int cropTop = 0;
    int cropWidth = 0, cropHeight = 0;
    int outputWidth = 0, outputHeight = 0;

    /** Every kept and encoded side is at least 2 pixels. */
    bool isLargeEnough() const noexcept;

    /** window size in physical pixels; dpi of the window (96 at a scale of 1; 0 reads as 96);
        topInset in logical pixels; targetHeight the wanted shorter output side, 0 for the
        window's own size. */
    static VideoCaptureGeometry compute (int windowWidth, int windowHeight, int dpi, int topInset, int targetHeight);
};
