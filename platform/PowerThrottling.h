#pragma once

#include <mutex>

/** The operating system's power throttling of this process. Windows may slow a process it thinks
    is in the background; the live output and the window video recorder must not be slowed while
    they run. Linux has no such throttling, so its backend does nothing. */
class PowerThrottling
{
public:
    virtual ~PowerThrottling() = default;

    /** Asks never to be slowed (true) or gives the decision back to the system (false). The result
        is not examined: a system without the facility simply ignores the request. */
    virtual void setThrottlingOff (bool off) = 0;

    /** The backend of the running platform. */
    static PowerThrottling& platform();
};

/** Process-wide, reference-counted opt-out of power throttling: throttling is off exactly while at
    least one holder exists. Callable from any thread. */
class PowerThrottleGuard final
{
public:
    PowerThrottleGuard() = delete;

    /** One more holder; the first turns throttling off. */
    static void acquire();

    /** One holder less; the last gives the decision back to the system. A release without a
        matching acquire changes nothing. */
    static void release();

    /** The single call into the platform, used only by acquire and release. */
    static void apply (bool off);

    /** Current number of holders (for diagnostics and tests). */
    static int getUsers();

    /** Replaces the backend (tests install a counting fake); null restores the platform's own.
        Call only while no holder exists. */
    static void setBackendForTesting (PowerThrottling* backend);
};
