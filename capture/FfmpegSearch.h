#pragma once

#include "capture/FfmpegInfo.h"

#include <functional>

/** Where ffmpeg is looked for. */
struct FfmpegSearchPlaces
{
    juce::String configuredPath; // the "ffmpegPath" preference: when set, the only place tried
    juce::File moduleFolder;     // the folder of the module that holds this program's code
    juce::String searchPath;     // PATH; only its absolute folders are searched
};

/** Runs an executable with arguments and hands back what it printed; false when it could not be run. */
using FfmpegProbe = std::function<bool (const juce::File& executable, const juce::StringArray& arguments, juce::String& output)>;

namespace ffmpegsearch
{
/** The ffmpeg to use, canonical, or none with the problem text. Candidates in order: the
    configured path alone when there is one; else the folder "ffmpeg" beside the module, the
    module's own folder, then the absolute folders of the search path. */
juce::File findExecutable (const FfmpegSearchPlaces& places, juce::String& problem);

/** Marks the encoders an "-encoders" listing names. */
void readEncoderList (const juce::String& listing, FfmpegInfo& info);

/** Finds ffmpeg and asks it for its encoders. */
FfmpegInfo locate (const FfmpegSearchPlaces& places, const FfmpegProbe& probe);

/** The places of this process: the module's folder and PATH, with the configured path. */
FfmpegSearchPlaces placesOfThisProcess (const juce::String& configuredPath);

/** Runs the program the way the encoder runs it (argument list, no shell), with its output going
    to a private log that is read back; a program that runs longer than timeoutMs is ended and
    counts as not run. */
bool runForOutput (const juce::File& executable, const juce::StringArray& arguments, juce::String& output,
                   int timeoutMs = 10000);
} // namespace ffmpegsearch
