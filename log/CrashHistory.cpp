#include "log/CrashHistory.h"

namespace
{
juce::CriticalSection historyLock;
juce::Array<juce::var> records;
} // namespace

juce::var CrashHistory::toJson()
{
    const juce::ScopedLock lock (historyLock);
    return juce::var (records);
}
