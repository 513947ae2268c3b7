#pragma once

#include <juce_core/juce_core.h>

/** One bug report as the user sent it; moved into the report job, which owns it. */
struct BugReportRequest final
{
    /** Trimmed, never empty, at most 5000 characters. */
    juce::String description;

    /** The reply address, trimmed; may be empty. */
    juce::String contactEmail;

    /** The diagnostics object, or void when there is no diagnostics provider. */
    juce::var systemInfo;

    /** Attach the tail of the process log. */
    bool includeLog = true;
};
