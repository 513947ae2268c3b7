#pragma once

#include <functional>

/** Whether this process owns the window the user is working in. Windows that float over the
    program (notices, the focus-mode button, the shutdown panel) appear only while it does, so they
    never cover other applications. On Linux this is the framework's own test: true while one of
    this process's windows has the keyboard focus. Message thread. */
bool isThisProcessInForeground();

/** Replaces the test (tests switch "applications" with it); an empty function restores the
    platform's own. Message thread. */
void setForegroundQueryForTesting (std::function<bool()> query);
