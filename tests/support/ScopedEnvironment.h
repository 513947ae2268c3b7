#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tonefold::test
{
/** Sets (or, with no value, removes) an environment variable for as long as it lives, then puts
    back what was there. */
class ScopedEnvironment final
{
public:
    ScopedEnvironment (const char* variableName, std::optional<juce::String> value)
        : name (variableName)
    {
        if (const auto* old = std::getenv (variableName))
            previous = std::string (old);

        if (value.has_value())
            ::setenv (variableName, value->toRawUTF8(), 1);
        else
            ::unsetenv (variableName);
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            ::setenv (name.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

private:
    std::string name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};
} // namespace tonefold::test
