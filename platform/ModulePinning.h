#pragma once

/** Keeping the module that holds this program's code loaded until the process ends, so that
    threads which may outlive an unloaded plug-in never run in unmapped code. */
class ModulePinning
{
public:
    virtual ~ModulePinning() = default;

    /** Pins the module that contains the given code address. Failures are ignored; pinning twice
        is harmless. */
    virtual void pinModuleContaining (const void* codeAddress) = 0;

    /** The backend of the running platform. */
    static ModulePinning& platform();

    /** Replaces the backend used by pinModuleInMemory (tests install a counting fake); null
        restores the platform's own. */
    static void setBackendForTesting (ModulePinning* backend);
};

/** Pins the module holding the program's code. Called before creating a thread that may outlive a
    plug-in unload (the scan worker reaper, the backend request pool, the camera reaper). */
void pinModuleInMemory();
