#pragma once

#include <csignal>
#include <spawn.h>

namespace platform
{
/** Spawn attributes for a child that starts with every signal at its default and none blocked,
    whatever the thread that starts it has set up (handlers, ignored signals, a blocked mask). */
class SpawnWithDefaultSignals final
{
public:
    SpawnWithDefaultSignals()
    {
        posix_spawnattr_init (&attributes);
        sigset_t noSignals, everySignal;
        sigemptyset (&noSignals);
        sigfillset (&everySignal);
        sigdelset (&everySignal, SIGKILL);
        sigdelset (&everySignal, SIGSTOP);
        posix_spawnattr_setsigmask (&attributes, &noSignals);
        posix_spawnattr_setsigdefault (&attributes, &everySignal);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    ~SpawnWithDefaultSignals() { posix_spawnattr_destroy (&attributes); }

    SpawnWithDefaultSignals (const SpawnWithDefaultSignals&) = delete;
    SpawnWithDefaultSignals& operator= (const SpawnWithDefaultSignals&) = delete;

    const posix_spawnattr_t* get() const noexcept { return &attributes; }

private:
    posix_spawnattr_t attributes;
};
} // namespace platform
