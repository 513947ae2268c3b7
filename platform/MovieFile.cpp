#include "platform/MovieFile.h"

#include "log/Log.h"

namespace moviefile
{
juce::StringArray writtenInPieces()
{
    // A piece a second, cut at any frame (the piece carries the flags of its first frame), with
    // the header written first and every packet passed on at once instead of waiting in a buffer.
    return { "-movflags", "+empty_moov+default_base_moof", "-frag_duration", "1000000", "-flush_packets", "1" };
}

bool holdsMedia (const juce::File& movie)
{
    juce::FileInputStream in (movie);

    if (! in.openedOk())
        return false;

    const auto total = in.getTotalLength();
    juce::int64 at = 0;

    // The top-level boxes: 32-bit size (1: a 64-bit size follows the type, 0: to the end), type.
    while (at + 8 <= total)
    {
        in.setPosition (at);
        auto size = (juce::int64) (juce::uint32) in.readIntBigEndian();
        char type[5] = {};
        in.read (type, 4);
        auto header = (juce::int64) 8;

        if (size == 1)
        {
            size = in.readInt64BigEndian();
            header = 16;
        }
        else if (size == 0)
        {
            size = total - at;
        }

        if (size < header || at + size > total)
            return false; // a piece cut off by the failure

        if (juce::String (type) == "mdat" && size > header)
            return true;

        at += size;
    }

    return false;
}

bool makeOrdinary (const juce::File& ffmpeg, const juce::File& movie, int timeoutMs,
                   std::function<std::unique_ptr<ProcessAndPipes>()> makeProcess)
{
    if (! movie.existsAsFile() || ! movie.getFullPathName().startsWithChar ('/'))
        return false;

    // Beside the movie, so that the finished file replaces it by a rename on the same volume.
    const auto whole = movie.getParentDirectory().getNonexistentChildFile (
        "." + movie.getFileNameWithoutExtension() + "-whole", movie.getFileExtension(), false);
    const auto format = movie.hasFileExtension ("mov") ? "mov" : "mp4";

    auto process = makeProcess != nullptr ? makeProcess() : ProcessAndPipes::create();
    int code = 0;
    auto ok = process->makePrivateFolder (code) && process->createLog ("tonefold-remux-"
                                                                        + juce::String (ProcessAndPipes::currentProcessId()) + ".log", code)
              && process->spawn (ffmpeg, { "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", movie.getFullPathName(),
                                           "-map", "0", "-c", "copy", "-f", format, whole.getFullPathName() }, code);

    if (ok && ! process->waitExit (timeoutMs))
    {
        process->kill();
        process->waitExit (5000);
        ok = false;
    }

    ok = ok && process->getExitCode() == 0 && whole.getSize() > 0;

    if (! ok)
    {
        process->closeLog();
        const auto log = process->getLogFile();
        const auto summary = log.existsAsFile() ? ProcessAndPipes::summariseLog (log.loadFileAsString()) : juce::String();
        logLine ("Video: the take stays as written in pieces; ffmpeg could not make it one file"
                 + (summary.isNotEmpty() ? " -- " + summary : juce::String()));
    }

    process->removePrivateFolder();

    if (ok && whole.moveFileTo (movie))
        return true;

    whole.deleteFile();
    return false;
}
} // namespace moviefile
