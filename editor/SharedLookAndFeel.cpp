#include "editor/SharedLookAndFeel.h"

TonefoldLookAndFeel& getSharedLookAndFeel()
{
    // Made once under the language's thread-safe initialisation of statics and kept until the
    // process exits, after the framework (and with it every window and the desktop) has shut down.
    static TonefoldLookAndFeel shared;
    return shared;
}
