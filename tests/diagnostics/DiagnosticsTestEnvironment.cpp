#include "diagnostics/BackendClient.h"

#include <gtest/gtest.h>

namespace
{
/** The first machine identifier query starts child processes (the framework reads the firmware
    tables through them). A fork while another thread is inside the allocator can leave the child
    stuck before it runs its program under the address sanitizer, and the parent then waits on it
    for ever. Every test process of this suite therefore asks once, before any test starts a
    thread (local servers, the backend pool). */
class MachineIdentifierFirst final : public ::testing::Environment
{
public:
    void SetUp() override { BackendClient::machineName(); }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new MachineIdentifierFirst());
} // namespace
