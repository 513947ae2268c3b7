/*
 * Finds an ffmpeg executable and learns which encoders it has. locate ties the steps together:
 * findExecutable settles on one file, the probe runs it with "-encoders", and readEncoderList
 * turns the printed listing into the flags of FfmpegInfo. placesOfThisProcess supplies the places
 * to look in, and runForOutput can do the running behind a probe. Nothing is kept between calls,
 * and locate tells a failure through the problem text.
 */
#include "capture/FfmpegSearch.h"

#include "platform/ProcessAndPipes.h"

namespace
{
constexpr auto programName = "ffmpeg";

bool existsAsFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

/** The names of the encoders in an "-encoders" listing: each line is six capability letters, the
    name and a description. */
juce::StringArray encoderNames (const juce::String& listing)
{
    juce::StringArray names;

    for (auto& line : juce::StringArray::fromLines (listing))
    {
        auto tokens = juce::StringArray::fromTokens (line.trim(), " \t", {});

        // "V....D libx264 H.264" gives libx264. A legend line such as "V..... = Video" passes the
        // test too and adds "=", which matches no name asked for below.
        if (tokens.size() >= 2 && tokens[0].length() == 6 && tokens[0] != "------")
            names.add (tokens[1]);
    }

    return names;
}
} // namespace

namespace ffmpegsearch
{
juce::File findExecutable (const FfmpegSearchPlaces& places, juce::String& problem)
{
    const auto configured = places.configuredPath.trim();

    // A configured path that does not lead to a file ends the search, so a mistyped preference is
    // reported instead of some other ffmpeg being used unnoticed.
    if (configured.isNotEmpty())
    {
        // A relative path would be looked up from whatever folder the program runs in: only an
        // absolute one counts.
        if (juce::File::isAbsolutePath (configured) && existsAsFile (juce::File (configured)))
            return ProcessAndPipes::canonical (juce::File (configured));

        problem = "ffmpeg was not found at " + configured + " (ffmpegPath in the preferences).";
        return {};
    }

    if (places.moduleFolder != juce::File())
        for (auto candidate : { places.moduleFolder.getChildFile ("ffmpeg").getChildFile (programName),
                                places.moduleFolder.getChildFile (programName) })
            if (existsAsFile (candidate))
                return ProcessAndPipes::canonical (candidate);

    const auto onPath = ProcessAndPipes::which (programName, places.searchPath);

    if (existsAsFile (onPath))
        return ProcessAndPipes::canonical (onPath);

    problem = "ffmpeg was not found in the ffmpeg folder beside Tonefold, next to Tonefold, or on PATH.";
    return {};
}

void readEncoderList (const juce::String& listing, FfmpegInfo& info)
{
    info.hasQtrle = listing.contains ("qtrle");
    info.hasProres = listing.contains ("prores_ks");

    // "aac" is also part of other encoders' names and descriptions: these two go by name.
    const auto names = encoderNames (listing);
    // Whole names are compared: a listing with libx264rgb alone leaves hasLibx264 false.
    info.hasLibx264 = names.contains ("libx264");
    info.hasAac = names.contains ("aac");
}

FfmpegInfo locate (const FfmpegSearchPlaces& places, const FfmpegProbe& probe)
{
    FfmpegInfo info;
    info.path = findExecutable (places, info.problem);

    if (info.path == juce::File())
        return info;

    juce::String listing;

    // When the probe fails, path stays set and the flags stay false, so a found path alone does
    // not mean that ffmpeg is usable.
    if (probe == nullptr || ! probe (info.path, { "-hide_banner", "-encoders" }, listing))
    {
        info.problem = "ffmpeg could not be run.";
        return info;
    }

    readEncoderList (listing, info);

    if (! info.hasQtrle && ! info.hasProres)
        info.problem = "this ffmpeg has neither the qtrle nor the prores_ks encoder.";

    return info;
}

FfmpegSearchPlaces placesOfThisProcess (const juce::String& configuredPath)
{
    FfmpegSearchPlaces places;
    places.configuredPath = configuredPath;
    // The module that holds this code: the application, or the plug-in's shared object.
    places.moduleFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    places.searchPath = ProcessAndPipes::getSearchPath();
    return places;
}

bool runForOutput (const juce::File& executable, const juce::StringArray& arguments, juce::String& output, int timeoutMs)
{
    auto process = ProcessAndPipes::create();
    int error = 0;

    if (! process->makePrivateFolder (error) || ! process->createLog ("probe.log", error)
        || ! process->spawn (executable, arguments, error))
    {
        process->removePrivateFolder();
        return false;
    }

    process->closeLog();
    const auto finished = process->waitExit (timeoutMs);

    // The wait after the kill has the same limit, so a hanging program can hold the caller for
    // about twice timeoutMs, 20 seconds with the default. output is left untouched in that case.
    if (! finished)
    {
        process->kill();
        process->waitExit (timeoutMs);
    }

    if (finished)
        output = process->getLogFile().loadFileAsString();

    // This comes after the log has been read, because the log goes with the folder.
    process->removePrivateFolder();
    return finished;
}
} // namespace ffmpegsearch
