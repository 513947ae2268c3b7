#pragma once

#include <JuceHeader.h>

/** The folder of the module that holds the program's code: the executable's, or the plug-in's
    own shared library's inside a host. */
juce::File programModuleFolder();

/** The notices file shipped with the program: ../Resources, then beside the module, then
    ../share/doc/tonefold, each named "THIRD-PARTY-NOTICES.txt"; the first regular file found, or
    an empty File (a folder of that name does not count). */
juce::File findThirdPartyNotices (const juce::File& moduleFolder = programModuleFolder());
