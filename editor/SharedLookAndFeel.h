#pragma once

#include "ui/TonefoldLookAndFeel.h"

/** The one look and feel of the windows that are not children of an editor (the application
    window, the options window), made on first use and kept for the whole process, so that a
    window never outlives the look and feel it draws with. Message thread only. */
TonefoldLookAndFeel& getSharedLookAndFeel();
