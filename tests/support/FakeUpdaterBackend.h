#pragma once

#include "platform/UpdaterBackend.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <thread>

namespace tonefold::test
{
/** An update library that is present (or, when told, absent), records every call in order as
    "name" or "name argument", and hands its registered result callbacks to the test, which can
    fire them from a thread of their own as the real library does. */
class FakeUpdaterBackend final : public UpdaterBackend
{
public:
    /** The calls a start with this feed and key makes, in their order. */
    static juce::StringArray startCalls (const juce::String& feed, const juce::String& key)
    {
        return { "setAppcastUrl " + feed,
                 "setEddsaPublicKey " + key,
                 "setAutomaticCheckForUpdates 1",
                 "setUpdateCheckInterval 21600",
                 "setDidFindUpdateCallback",
                 "setDidNotFindUpdateCallback",
                 "setErrorCallback",
                 "init" };
    }

    bool isAvailable() const override   { return available; }

    void setAppcastUrl (const char* url) override           { record ("setAppcastUrl", juce::String::fromUTF8 (url)); }
    void setEddsaPublicKey (const char* key) override       { record ("setEddsaPublicKey", juce::String::fromUTF8 (key)); }
    void setAutomaticCheckForUpdates (int on) override      { record ("setAutomaticCheckForUpdates", juce::String (on)); }
    void setUpdateCheckInterval (int seconds) override      { record ("setUpdateCheckInterval", juce::String (seconds)); }

    void setDidFindUpdateCallback (ResultCallback c) override
    {
        record ("setDidFindUpdateCallback");
        found = c;
    }

    void setDidNotFindUpdateCallback (ResultCallback c) override
    {
        record ("setDidNotFindUpdateCallback");
        notFound = c;
    }

    void setErrorCallback (ResultCallback c) override
    {
        record ("setErrorCallback");
        error = c;
    }

    void init() override                { record ("init"); }
    void checkUpdateWithUi() override   { record ("checkUpdateWithUi"); }

    void cleanup() override
    {
        record ("cleanup");

        if (onCleanup != nullptr)
            onCleanup();
    }

    /** Calls a registered result callback on a thread of its own and waits for that thread. */
    static void fireOnWorker (ResultCallback callback)
    {
        if (callback == nullptr)
            return;

        std::thread worker (callback);
        worker.join();
    }

    int count (const juce::String& call) const
    {
        int n = 0;

        for (auto& c : calls)
            n += (c == call || c.startsWith (call + " ")) ? 1 : 0;

        return n;
    }

    bool available = true;
    juce::StringArray calls;
    ResultCallback found = nullptr, notFound = nullptr, error = nullptr;
    std::function<void()> onCleanup;

private:
    void record (const juce::String& name, const juce::String& argument = {})
    {
        calls.add (argument.isEmpty() ? name : name + " " + argument);
    }
};
} // namespace tonefold::test
