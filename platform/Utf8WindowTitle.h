#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a desktop window's title whole on X11. The framework names its windows only through
    WM_NAME, which window managers may read in the locale's 8-bit encoding, so a character
    beyond it (the title's em dash) is lost. This also sets the desktop's own UTF-8 names
    (_NET_WM_NAME and _NET_WM_ICON_NAME) from the window's name: at once, whenever the name
    changes, and whenever the window is made anew (full screen and the see-through background
    make it again). Message thread only; the window must outlive this object or be deleted
    before it. */
class Utf8WindowTitle final : private juce::ComponentListener
{
public:
    explicit Utf8WindowTitle (juce::Component& window);
    ~Utf8WindowTitle() override;

    /** Sets the names from the window's name now; false while it has no desktop window. */
    bool apply();

    /** The UTF-8 name the window's desktop window carries, empty when it has none. */
    static juce::String readName (juce::Component& window);

private:
    void componentNameChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::Component* window = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Utf8WindowTitle)
};
