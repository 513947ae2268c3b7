#pragma once

#include <juce_core/juce_core.h>

/** Readable names for what the crash handler writes. The handler may not allocate, so it writes
    function names as modules store them (mangled: "_ZN8CrashLog12crashHandlerE..."); these turn
    them into the names of the source ("CrashLog::crashHandler(...)") when a record is read. */
namespace symbolNames
{
/** The demangled name of a mangled one; any other text as it is. */
juce::String demangled (const juce::String& name);

/** "name+0x1c" with the name demangled. */
juce::String readableSymbol (const juce::String& symbolAndDisplacement);

/** A frame as the handler describes it, "module+0x10 [name+0x1c]" (or "?"), with the name inside
    the brackets demangled. */
juce::String readableFrame (const juce::String& description);
} // namespace symbolNames
