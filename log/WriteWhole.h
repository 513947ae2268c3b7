#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

/** Writes all of text to the descriptor, going on after interruptions; stops at the first error.
    Async-signal-safe: the crash handler writes with it too. */
inline void writeWhole (int descriptor, const char* text, size_t size) noexcept
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, text, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return;

        text += written;
        size -= static_cast<size_t> (written);
    }
}
