#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace juce
{
/** Lets test failures show a string list as its items instead of its bytes. */
inline void PrintTo (const StringArray& items, std::ostream* out)
{
    *out << "{ \"" << items.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce
