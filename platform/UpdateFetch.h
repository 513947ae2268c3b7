#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
/** Fetches an update feed or file into out, with the system's TLS checks. It follows at most
    maxUpdateRedirects redirects, each only to an https address; refuses a body larger than
    maxBytes before and while reading it; and stops when shouldStop says so. Call it off the
    message thread: it waits for the network. False with a reason for the user otherwise. */
bool fetchUpdateResource (const juce::String& url, juce::int64 maxBytes, juce::OutputStream& out,
                          const std::function<bool()>& shouldStop, juce::String& error);

constexpr int maxUpdateRedirects = 5;
constexpr int updateConnectTimeoutMs = 15000;
} // namespace platform
