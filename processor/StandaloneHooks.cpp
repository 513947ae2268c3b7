#include "processor/StandaloneHooks.h"

juce::AudioDeviceManager* (*standaloneDeviceManagerHook)() = nullptr;
bool (*hideOptionsButtonHook) (juce::Component*) = nullptr;
void (*saveStandaloneStateHook)() = nullptr;
