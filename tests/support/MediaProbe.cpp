/*
 * Inspects and decodes media files by running ffprobe and ffmpeg as child processes. probeMedia
 * turns ffprobe's JSON into plain structs, while the decoding functions have ffmpeg write raw
 * samples to a temporary file beside the input, load it and delete it. The input's folder must
 * therefore be writable. Failures show as an unreadable result or an empty container.
 */
#include "support/MediaProbe.h"

namespace tonefold::test
{
namespace
{
// ffprobe writes many numbers, such as durations and sample rates, as JSON strings; going through
// text reads both forms. A missing value becomes 0.
double number (const juce::var& v)
{
    return v.toString().getDoubleValue();
}
} // namespace

int ProbedMedia::count (const juce::String& type) const
{
    int n = 0;

    for (auto& s : streams)
        n += s.type == type ? 1 : 0;

    return n;
}

// The pointer leads into streams: it is valid only while this object lives and the vector is
// unchanged.
const ProbedStream* ProbedMedia::first (const juce::String& type) const
{
    for (auto& s : streams)
        if (s.type == type)
            return &s;

    return nullptr;
}

ProbedMedia probeMedia (const juce::File& file)
{
    ProbedMedia media;
    juce::ChildProcess probe;

    // Only standard output is captured, which keeps error messages out of the JSON.
    if (! probe.start (juce::StringArray { "/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_streams",
                                           "-show_format", "-of", "json", file.getFullPathName() },
                       juce::ChildProcess::wantStdOut))
        return media;

    // Read to the end before waiting: ffprobe would block on a full pipe if nobody emptied it.
    const auto json = juce::JSON::parse (probe.readAllProcessOutput());
    probe.waitForProcessToFinish (30000);

    if (probe.getExitCode() != 0 || ! json.isObject())
        return media;

    media.readable = true;
    media.duration = number (json["format"]["duration"]);

    if (auto* streams = json["streams"].getArray())
    {
        for (auto& s : *streams)
        {
            ProbedStream stream;
            stream.type = s["codec_type"].toString();
            stream.codec = s["codec_name"].toString();
            stream.pixelFormat = s["pix_fmt"].toString();
            stream.width = (int) s["width"];
            stream.height = (int) s["height"];
            // Filled in because -count_frames makes ffprobe decode the streams, which takes longer
            // for long files.
            stream.frames = (int) number (s["nb_read_frames"]);
            stream.duration = number (s["duration"]);
            stream.startTime = number (s["start_time"]);
            stream.sampleRate = (int) number (s["sample_rate"]);
            stream.channels = (int) s["channels"];
            media.streams.push_back (stream);
        }
    }

    return media;
}

std::vector<juce::uint8> decodeFrame (const juce::File& file, int frameIndex, int width, int height)
{
    // Frame 3 of "clip.mov" goes to "clip-frame3.raw".
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + "-frame" + juce::String (frameIndex) + ".raw");
    juce::ChildProcess decoder;

    // The backslash keeps the comma inside the select expression, since a bare comma separates
    // filters. Frames count from 0.
    if (! decoder.start (juce::StringArray { "/usr/bin/ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(),
                                             "-vf", "select=eq(n\\," + juce::String (frameIndex) + ")", "-frames:v", "1",
                                             "-f", "rawvideo", "-pix_fmt", "bgra", raw.getFullPathName() },
                         0))
        return {};

    decoder.waitForProcessToFinish (30000);
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();

    // Nothing is scaled, so width and height must be the video's own; 32 x 18 expects 2304 bytes.
    // An index past the last frame also ends here, with no bytes.
    if (bytes.getSize() != (size_t) width * (size_t) height * 4)
        return {};

    auto* data = static_cast<const juce::uint8*> (bytes.getData());
    return { data, data + bytes.getSize() };
}

namespace
{
/** Runs ffmpeg with the arguments, writing its raw output into a file beside the input, and hands
    back that output. */
juce::MemoryBlock decodeRaw (const juce::File& file, const juce::StringArray& arguments, const juce::String& suffix)
{
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + suffix);
    juce::StringArray command { "/usr/bin/ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName() };
    // Placed after the input and before the output path, where ffmpeg takes them as output
    // options.
    command.addArray (arguments);
    command.add (raw.getFullPathName());

    juce::ChildProcess decoder;
    juce::MemoryBlock bytes;

    if (decoder.start (command, 0))
    {
        decoder.waitForProcessToFinish (60000);
        raw.loadFileAsData (bytes);
    }

    raw.deleteFile();
    return bytes;
}
} // namespace

std::vector<double> frameBrightness (const juce::File& file)
{
    constexpr int width = 32, height = 18;
    // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, so levels
    // match the decoded frames one to one.
    const auto bytes = decodeRaw (file, { "-map", "0:v:0", "-fps_mode", "passthrough", "-vf",
                                          "scale=" + juce::String (width) + ":" + juce::String (height), "-pix_fmt", "gray",
                                          "-f", "rawvideo" },
                                  "-brightness.raw");
    std::vector<double> levels;
    auto* data = static_cast<const juce::uint8*> (bytes.getData());

    // A frame is 32 x 18 = 576 bytes, one per pixel. An incomplete last frame is left out: 1500
    // bytes give two levels, as a third would need 1728.
    for (size_t frame = 0; (frame + 1) * width * height <= bytes.getSize(); ++frame)
    {
        double sum = 0.0;

        for (size_t i = 0; i < (size_t) (width * height); ++i)
            sum += data[frame * width * height + i];

        levels.push_back (sum / (width * height));
    }

    return levels;
}

std::vector<float> decodeAudio (const juce::File& file, int audioStream)
{
    // The stream number in the suffix gives each stream its own temporary file. At 48 kHz, sample
    // 24000 lies half a second into the output.
    const auto bytes = decodeRaw (file, { "-map", "0:a:" + juce::String (audioStream), "-ac", "1", "-ar", "48000", "-f", "f32le" },
                                  "-audio" + juce::String (audioStream) + ".raw");
    auto* data = static_cast<const float*> (bytes.getData());
    // Reads the bytes as native floats, which fits f32le on a little-endian machine. No output
    // gives an empty vector.
    return { data, data + bytes.getSize() / sizeof (float) };
}
} // namespace tonefold::test
