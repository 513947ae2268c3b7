#pragma once

#include <juce_core/juce_core.h>

/** Writes one line to the process log, prefixed with the local time: "2025-03-14 09:05:07.042 | message".
    Safe from any thread except the audio thread (it takes the log file's lock and writes to disk).
    Before the log is set up the line only reaches the debugger output. */
void logLine (const juce::String& message);

/** The timestamp prefix that logLine puts in front of a message, for the current time. */
juce::String logTimestamp();

/** The timestamp prefix for a given moment (local time, milliseconds always three digits). */
juce::String logTimestampFor (juce::Time time);
