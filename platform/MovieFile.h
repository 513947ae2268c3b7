#pragma once

#include "platform/ProcessAndPipes.h"

#include <functional>
#include <memory>

/** Movies that survive their writer: while a take is written, ffmpeg puts it down in pieces of a
    second, each with its own index, so that a file whose writer dies (or whose disk fills) still
    plays up to its last whole piece; a take that ends cleanly is then made one ordinary file. */
namespace moviefile
{
/** What ffmpeg is told before the output file so that it writes the movie in pieces (MPEG-4 and
    QuickTime alike) and hands each piece to the system as soon as it is complete. */
juce::StringArray writtenInPieces();

/** Whether the movie holds at least one complete piece of media after its header: what a take
    whose writer failed kept. */
bool holdsMedia (const juce::File& movie);

/** Rewrites a movie written in pieces as one ordinary file, in place, with the given ffmpeg (the
    streams are copied, not encoded again). On any failure the movie stays as it was and false is
    returned. Waits for ffmpeg up to timeoutMs. */
bool makeOrdinary (const juce::File& ffmpeg, const juce::File& movie, int timeoutMs = 600000,
                   std::function<std::unique_ptr<ProcessAndPipes>()> makeProcess = {});
} // namespace moviefile
