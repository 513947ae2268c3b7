#pragma once

#include "platform/UpdateNotice.h"

/** The update library of the application: it checks a signed update feed on its own schedule or
    on request, shows its dialogs, and reports each check's result through three plain
    function callbacks, possibly on a thread of its own.

    The calls mirror the library's own, one to one, so that the program's order of calls is the
    library's contract: the settings first, then init, then checks, then cleanup. Nothing is bound
    or loaded before the first call. On Linux the library is the program's own (AppcastUpdater).
    Message thread (the callbacks aside). */
class UpdaterBackend
{
public:
    /** A result callback; the library gives it no context. */
    using ResultCallback = void (*)();

    virtual ~UpdaterBackend() = default;

    /** False when this system has no update library; no other call may be made then. */
    virtual bool isAvailable() const = 0;

    /** The feed to check; UTF-8 text. */
    virtual void setAppcastUrl (const char* url) = 0;

    /** The Ed25519 public key, in base64, that an update's signature must match. */
    virtual void setEddsaPublicKey (const char* publicKey) = 0;

    /** 1: the library checks by itself, every setUpdateCheckInterval seconds. */
    virtual void setAutomaticCheckForUpdates (int on) = 0;
    virtual void setUpdateCheckInterval (int seconds) = 0;

    virtual void setDidFindUpdateCallback (ResultCallback callback) = 0;
    virtual void setDidNotFindUpdateCallback (ResultCallback callback) = 0;
    virtual void setErrorCallback (ResultCallback callback) = 0;

    /** Starts the library with the settings given; from then on it may check in the background. */
    virtual void init() = 0;

    /** A check now, with the library's own dialogs for its result. */
    virtual void checkUpdateWithUi() = 0;

    /** Stops the library. */
    virtual void cleanup() = 0;

    /** Where the dialogs of checkUpdateWithUi go, for a library that leaves drawing them to the
        program; an empty presenter shows nothing. A library with dialogs of its own ignores it. */
    virtual void setDialogPresenter (UpdatePresenter) {}

    /** The update library of the running platform. */
    static UpdaterBackend& platform();
};
