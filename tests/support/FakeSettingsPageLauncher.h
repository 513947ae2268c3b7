#pragma once

#include "platform/SettingsPageLauncher.h"

#include <vector>

namespace tonefold::test
{
/** A launcher that can open pages (or, when told, cannot) and records every page it was asked
    to open. */
class FakeSettingsPageLauncher final : public SettingsPageLauncher
{
public:
    bool canOpenPages() const override   { return pagesAvailable; }

    bool open (Page page) override
    {
        opened.push_back (page);
        return pagesAvailable && opens;
    }

    bool pagesAvailable = true;
    bool opens = true;
    std::vector<Page> opened;
};
} // namespace tonefold::test
