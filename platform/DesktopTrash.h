#pragma once

#include <juce_core/juce_core.h>

/** The desktop's trash, as freedesktop.org's trash format lays it out: a trashed file
    lies in files/ under a name of its own, beside an info/<name>.trashinfo that records where it
    came from and when, so that a file manager lists it and can put it back. */
namespace DesktopTrash
{
/** The user's home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when XDG_DATA_HOME is
    unset or not an absolute path. */
juce::File homeTrash();

struct Result
{
    bool moved = false;
    juce::File trashedFile;   // where the file lies now
    juce::String error;       // why it was not moved
};

/** Moves a regular file into the trash, making files/ and info/ (private to the user) when they
    are missing. Its info is written first and claims the name, so two programs trashing files of
    the same name at once each get a name of their own. Folders, missing files and anything not a
    plain file are refused, and nothing is changed then. */
Result moveToTrash (const juce::File& file, const juce::File& trash = homeTrash());

/** A path written as the trash info's Path= line wants it: every byte outside the unreserved
    characters and '/' as %XX. */
juce::String escapedPath (const juce::String& absolutePath);
} // namespace DesktopTrash
