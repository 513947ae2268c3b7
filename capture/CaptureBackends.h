#pragma once

#include "capture/AlphaVideoCodec.h"
#include "capture/CameraCapture.h"
#include "capture/DesktopAudioCapture.h"
#include "capture/LiveOutput.h"
#include "capture/VideoRecorder.h"

#include <functional>
#include <memory>

/** How the processor makes its capture objects. Each entry left empty means that this build has
    no such back-end: the processor then reports the feature as unavailable. Tests put fakes here. */
struct CaptureBackends
{
    std::function<bool()> isLiveOutputSupported;
    std::function<std::unique_ptr<LiveOutput>()> createLiveOutput;
    std::function<std::unique_ptr<DesktopAudioCapture>()> createDesktopCapture;
    std::function<std::unique_ptr<VideoRecorder>()> createVideoRecorder;
    std::function<juce::Array<AlphaVideoCodec>()> alphaVideoCodecs;

    /** A new, idle camera capture (not started); may give none. */
    std::function<std::unique_ptr<CameraCapture>()> createCameraCapture;

    /** The names of the cameras, in the order start takes device indices. */
    std::function<juce::StringArray()> listCameraDevices;
};
