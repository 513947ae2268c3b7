/*
 * Makes recorded stack frames readable by peeling them from the outside in: the frame down to its
 * brackets, their content down to the name before the displacement, and that name through the C++
 * ABI demangler. Text that does not fit the expected form is passed on unchanged.
 */
#include "log/SymbolNames.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace symbolNames
{
juce::String demangled (const juce::String& name)
{
    // Without this check the demangler would take a C function named "f" for a type code and
    // return "float".
    if (! name.startsWith ("_Z"))
        return name;

    int status = -1;
    // The demangler allocates its result with malloc, so it has to be released with free, not
    // delete.
    const std::unique_ptr<char, decltype (&std::free)> text (abi::__cxa_demangle (name.toRawUTF8(), nullptr, nullptr, &status),
                                                             &std::free);

    return status == 0 && text != nullptr ? juce::String::fromUTF8 (text.get()) : name;
}

juce::String readableSymbol (const juce::String& symbolAndDisplacement)
{
    // Mangled and C names never hold a '+'; what follows it is the displacement.
    const auto plus = symbolAndDisplacement.indexOf ("+0x");

    if (plus < 0)
        return demangled (symbolAndDisplacement);

    return demangled (symbolAndDisplacement.substring (0, plus)) + symbolAndDisplacement.substring (plus);
}

juce::String readableFrame (const juce::String& description)
{
    const auto open = description.indexOf (" [");

    if (open < 0 || ! description.endsWith ("]"))
        return description;

    // For "m+0x10 [_Z1fv+0x1c]" this is "_Z1fv+0x1c", and the result is "m+0x10 [f()+0x1c]".
    const auto inside = description.substring (open + 2, description.length() - 1);
    return description.substring (0, open) + " [" + readableSymbol (inside) + "]";
}
} // namespace symbolNames
