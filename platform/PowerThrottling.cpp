#include "platform/PowerThrottling.h"

namespace
{
class LinuxPowerThrottling final : public PowerThrottling
{
public:
    // The Linux scheduler does not throttle background processes for power, so there is nothing
    // to opt out of.
    void setThrottlingOff (bool) override {}
};

struct GuardState
{
    std::mutex lock;
    int users = 0;
    PowerThrottling* backend = nullptr;
};

GuardState& guardState()
{
    static GuardState state;
    return state;
}

PowerThrottling& currentBackend (GuardState& state)
{
    return state.backend != nullptr ? *state.backend : PowerThrottling::platform();
}
} // namespace

PowerThrottling& PowerThrottling::platform()
{
    static LinuxPowerThrottling backend;
    return backend;
}

void PowerThrottleGuard::acquire()
{
    auto& state = guardState();
    const std::lock_guard<std::mutex> sl (state.lock);

    if (++state.users == 1)
        apply (true);
}

void PowerThrottleGuard::release()
{
    auto& state = guardState();
    const std::lock_guard<std::mutex> sl (state.lock);

    if (state.users > 0)
    {
        if (--state.users == 0)
            apply (false);
    }
    else
    {
        state.users = 0;
    }
}

void PowerThrottleGuard::apply (bool off)
{
    // Called by acquire and release with the lock held, so the platform sees the first acquire and
    // the last release in order.
    currentBackend (guardState()).setThrottlingOff (off);
}

int PowerThrottleGuard::getUsers()
{
    auto& state = guardState();
    const std::lock_guard<std::mutex> sl (state.lock);
    return state.users;
}

void PowerThrottleGuard::setBackendForTesting (PowerThrottling* backend)
{
    auto& state = guardState();
    const std::lock_guard<std::mutex> sl (state.lock);
    state.backend = backend;
}
