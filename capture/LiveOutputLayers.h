#pragma once

#include "platform/CpuTextureDevice.h"
#include "platform/TextureSenderKit.h"
#include "platform/WindowFrameSource.h"

#include <functional>
#include <memory>

/** What the texture-sharing output publishes with. Every run makes its own frame source and
    device; the kit lives as long as the output. Tests hand in fakes. */
struct LiveOutputLayers
{
    /** The window's frames for one run; none when this system cannot make a source. */
    std::function<std::unique_ptr<WindowFrameSource>()> createFrameSource;

    /** The device the pictures are cropped and made straight on; none when it cannot be made. */
    std::function<std::unique_ptr<CpuTextureDevice>()> createDevice;

    std::shared_ptr<TextureSenderKit> kit;

    /** This platform's: component snapshots of the window, a CPU device and the system's kit. */
    static LiveOutputLayers platform();
};
