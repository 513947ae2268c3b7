#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the desktop is asked to do with a file. */
enum class DesktopFileAction
{
    reveal,   ///< show it selected in the system's file manager (a folder: show the folder)
    open      ///< open it with the system's default application
};

using DesktopFileHandler = std::function<void (DesktopFileAction, const juce::File&)>;

/** Hands a file to the desktop. Every "Reveal" and "Open" of the program goes through here, so
    tests can record the request instead of starting a file manager. Message thread. */
void handFileToDesktop (DesktopFileAction action, const juce::File& file);

/** Replaces what handFileToDesktop does (tests install a recorder); an empty handler restores the
    desktop's own. Message thread. */
void setDesktopFileHandlerForTesting (DesktopFileHandler handler);
