/*
 * Answers from a replaceable query kept in a function-local static, and from JUCE's own process
 * test while that query is empty.
 */
#include "platform/ForegroundProcess.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
std::function<bool()>& installedQuery()
{
    static std::function<bool()> query;
    return query;
}
} // namespace

bool isThisProcessInForeground()
{
    if (const auto& query = installedQuery())
        return query();

    return juce::Process::isForegroundProcess();
}

void setForegroundQueryForTesting (std::function<bool()> query)
{
    installedQuery() = std::move (query);
}
