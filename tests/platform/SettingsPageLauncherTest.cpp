/*
 * Checks that the Linux settings launcher offers no pages and answers false when asked to open
 * one.
 */
#include "platform/SettingsPageLauncher.h"

#include <gtest/gtest.h>

TEST (SettingsPageLauncherTest, TheLinuxLauncherHasNoPagesAndOpensNothing)
{
    auto& launcher = SettingsPageLauncher::platform();
    EXPECT_FALSE (launcher.canOpenPages());
    EXPECT_FALSE (launcher.open (SettingsPageLauncher::Page::microphonePrivacy));
}
