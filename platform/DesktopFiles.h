#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the desktop is asked to do with a file. */
enum class DesktopFileAction
{
    reveal,   ///< show it in the system's file manager (a file: its folder; a folder: the folder)
    open      ///< open it with the system's default application for its kind (never run it)
};

using DesktopFileHandler = std::function<void (DesktopFileAction, const juce::File&)>;

/** Hands a file to the desktop. Every "Reveal" and "Open" of the program goes through here, so
    tests can record the request instead of starting a file manager. The desktop's opener gets
    the path as its one argument (see platform::openWithDesktop); when it cannot be started the
    user is told why in a message box, and the failure is returned. Message thread. */
juce::Result handFileToDesktop (DesktopFileAction action, const juce::File& file);

/** What handFileToDesktop hands to the desktop's opener: for reveal, the folder itself or the
    folder that holds the file; for open, the file. */
juce::File desktopTargetFor (DesktopFileAction action, const juce::File& file);

/** Replaces what handFileToDesktop does (tests install a recorder); an empty handler restores the
    desktop's own. Message thread. */
void setDesktopFileHandlerForTesting (DesktopFileHandler handler);
