/*
 * Checks that each call of pinModuleInMemory() asks for pinning anew with that function's own
 * address, using a counting fake, and that repeated calls without the fake return normally.
 */
#include "support/CountingPlatformFakes.h"

#include <gtest/gtest.h>

using tonefold::test::CountingModulePinning;

TEST (ModulePinningTest, PinsTheModuleOfTheProgramsOwnCodeEveryTimeItIsAsked)
{
    CountingModulePinning fake;
    pinModuleInMemory();
    pinModuleInMemory();

    ASSERT_EQ (fake.addresses.size(), 2u);
    EXPECT_EQ (fake.addresses[0], reinterpret_cast<const void*> (&pinModuleInMemory));
    EXPECT_EQ (fake.addresses[0], fake.addresses[1]);
}

TEST (ModulePinningTest, PlatformPinningOfTheRunningProgramIsHarmless)
{
    pinModuleInMemory();
    pinModuleInMemory();
    SUCCEED();
}
