#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace platform
{
/** A program and its arguments as posix_spawn takes them, made before the child exists so that
    nothing needs to be allocated between the fork and the new program. */
class SpawnArguments final
{
public:
    SpawnArguments (const juce::String& program, const juce::StringArray& arguments)
    {
        storage.push_back (program.toStdString());

        for (auto& argument : arguments)
            storage.push_back (argument.toStdString());

        for (auto& text : storage)
            pointers.push_back (text.data());

        pointers.push_back (nullptr);
    }

    const char* program() const noexcept   { return storage.front().c_str(); }
    char* const* argv() noexcept           { return pointers.data(); }

private:
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};
} // namespace platform
