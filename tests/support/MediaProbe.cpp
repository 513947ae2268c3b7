#include "support/MediaProbe.h"

namespace tonefold::test
{
namespace
{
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

    if (! probe.start (juce::StringArray { "/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_streams",
                                           "-show_format", "-of", "json", file.getFullPathName() },
                       juce::ChildProcess::wantStdOut))
        return media;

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
            stream.frames = (int) number (s["nb_read_frames"]);
            stream.duration = number (s["duration"]);
            stream.sampleRate = (int) number (s["sample_rate"]);
            stream.channels = (int) s["channels"];
            media.streams.push_back (stream);
        }
    }

    return media;
}

std::vector<juce::uint8> decodeFrame (const juce::File& file, int frameIndex, int width, int height)
{
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + "-frame" + juce::String (frameIndex) + ".raw");
    juce::ChildProcess decoder;

    if (! decoder.start (juce::StringArray { "/usr/bin/ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(),
                                             "-vf", "select=eq(n\\," + juce::String (frameIndex) + ")", "-frames:v", "1",
                                             "-f", "rawvideo", "-pix_fmt", "bgra", raw.getFullPathName() },
                         0))
        return {};

    decoder.waitForProcessToFinish (30000);
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();

    if (bytes.getSize() != (size_t) width * (size_t) height * 4)
        return {};

    auto* data = static_cast<const juce::uint8*> (bytes.getData());
    return { data, data + bytes.getSize() };
}
} // namespace tonefold::test
