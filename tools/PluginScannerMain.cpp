// The plug-in scan worker. The program starts it and talks to it over the framework's child-process
// worker connection, one plug-in file at a time; it loads the file, lists the plug-in types inside
// and sends them back as XML. A plug-in that crashes or hangs while being looked at takes only this
// process down: the program notices the lost connection or the missing reply and moves on.

#include "instruments/PluginScanRequest.h"
#include "instruments/ScannerSuperprocess.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace
{
/** Ends the process from a thread of its own, so that a plug-in blocking the message thread cannot
    keep it alive: when a request's time limit passes, or when the program that started it is gone. */
class Watchdog final
{
public:
    Watchdog() : parent (getppid()), thread ([this] { run(); }) {}

    ~Watchdog()
    {
        stop = true;
        thread.join();
    }

    void armFor (int limitMs) { deadlineMs = juce::Time::getMillisecondCounterHiRes() + limitMs; }
    void disarm() { deadlineMs = 0.0; }

private:
    void run()
    {
        while (! stop)
        {
            const auto deadline = deadlineMs.load();

            if (deadline > 0.0 && juce::Time::getMillisecondCounterHiRes() > deadline)
                std::_Exit (2);

            if (getppid() != parent)
                std::_Exit (0);

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    }

    const pid_t parent;
    std::atomic<double> deadlineMs { 0.0 };
    std::atomic<bool> stop { false };
    std::thread thread;
};

class ScanWorker final : public juce::ChildProcessWorker
{
public:
    explicit ScanWorker (Watchdog& w) : watchdog (w)
    {
        formats.addFormat (new juce::VST3PluginFormat());
    }

    // Connection thread: the scan itself runs on the message thread, as plug-ins expect.
    void handleMessageFromCoordinator (const juce::MemoryBlock& message) override
    {
        auto request = PluginScanRequest::decode (message);

        if (request.has_value() && request->timeLimitMs.has_value() && *request->timeLimitMs > 0)
            watchdog.armFor (*request->timeLimitMs);

        juce::MessageManager::callAsync ([this, request] { answer (request); });
    }

    // Asked to quit, or the program went away: nothing here is worth a clean shutdown, and a
    // plug-in's own teardown is exactly what may hang.
    void handleConnectionLost() override { std::_Exit (0); }

private:
    void answer (const std::optional<PluginScanRequest>& request)
    {
        juce::XmlElement reply ("PLUGINS");

        if (request.has_value())
        {
            for (auto* format : formats.getFormats())
            {
                if (format->getName() != request->formatName || ! format->fileMightContainThisPluginType (request->fileOrIdentifier))
                    continue;

                juce::OwnedArray<juce::PluginDescription> found;

                try
                {
                    format->findAllTypesForFile (found, request->fileOrIdentifier);
                }
                catch (...)
                {
                    found.clear();
                }

                for (auto* description : found)
                    reply.addChildElement (description->createXml().release());
            }
        }

        const auto text = reply.toString();
        sendMessageToCoordinator (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        watchdog.disarm();
    }

    Watchdog& watchdog;
    juce::AudioPluginFormatManager formats;
};
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);

    // The watchdog notes the program that started this process before anything else runs, so that
    // a program gone during the framework's start-up still ends this process.
    Watchdog watchdog;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ScanWorker worker (watchdog);

    if (! worker.initialiseFromCommandLine (arguments.joinIntoString (" "), scannerConnectionId))
        std::_Exit (1);

    juce::MessageManager::getInstance()->runDispatchLoop();
    std::_Exit (0);
}
