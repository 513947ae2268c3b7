#include "platform/UpdaterBackend.h"

namespace
{
/** Linux distributions update programs through their package managers; there is no update
    library to hand a feed to, so every call does nothing. */
class LinuxUpdaterBackend final : public UpdaterBackend
{
public:
    bool isAvailable() const override                      { return false; }
    void setAppcastUrl (const char*) override              {}
    void setEddsaPublicKey (const char*) override          {}
    void setAutomaticCheckForUpdates (int) override        {}
    void setUpdateCheckInterval (int) override             {}
    void setDidFindUpdateCallback (ResultCallback) override    {}
    void setDidNotFindUpdateCallback (ResultCallback) override {}
    void setErrorCallback (ResultCallback) override        {}
    void init() override                                   {}
    void checkUpdateWithUi() override                      {}
    void cleanup() override                                {}
};
} // namespace

UpdaterBackend& UpdaterBackend::platform()
{
    static LinuxUpdaterBackend backend;
    return backend;
}
