#include "platform/SettingsPageLauncher.h"

namespace
{
class LinuxSettingsPageLauncher final : public SettingsPageLauncher
{
public:
    // Desktops differ in where (and whether) they keep capture permissions, so there is no page
    // that would be right everywhere.
    bool canOpenPages() const override   { return false; }
    bool open (Page) override            { return false; }
};
} // namespace

SettingsPageLauncher& SettingsPageLauncher::platform()
{
    static LinuxSettingsPageLauncher launcher;
    return launcher;
}
