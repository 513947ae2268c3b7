/*
 * Fills LiveOutputLayers with the real frame source, CPU device and sender kit of this platform.
 */
#include "capture/LiveOutputLayers.h"

LiveOutputLayers LiveOutputLayers::platform()
{
    LiveOutputLayers layers;
    layers.createFrameSource = [] { return WindowFrameSource::create(); };
    layers.createDevice = [] { return std::make_unique<CpuTextureDevice>(); };
    layers.kit = TextureSenderKit::platform();
    return layers;
}
