#pragma once

#include "platform/ModulePinning.h"
#include "platform/PowerThrottling.h"

#include <vector>

namespace tonefold::test
{
/** Records every request that reaches the power-throttling backend, and installs itself for its
    lifetime. */
class CountingPowerThrottling final : public PowerThrottling
{
public:
    CountingPowerThrottling() { PowerThrottleGuard::setBackendForTesting (this); }
    ~CountingPowerThrottling() override { PowerThrottleGuard::setBackendForTesting (nullptr); }

    void setThrottlingOff (bool off) override { calls.push_back (off); }

    std::vector<bool> calls;
};

/** Records every pin request, and installs itself for its lifetime. */
class CountingModulePinning final : public ModulePinning
{
public:
    CountingModulePinning() { ModulePinning::setBackendForTesting (this); }
    ~CountingModulePinning() override { ModulePinning::setBackendForTesting (nullptr); }

    void pinModuleContaining (const void* address) override { addresses.push_back (address); }

    std::vector<const void*> addresses;
};
} // namespace tonefold::test
