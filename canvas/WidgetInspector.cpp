/*
 * Shows the settings of one widget: common rows for font, glow, MIDI input, note names and accent,
 * plus a settings page it owns and hosts. setTarget() copies the widget's values into the controls
 * without notification and decides which rows apply; later user changes go out through callbacks,
 * never straight to the widget. Each change also recomputes the summary, which splits the rows
 * into overridden and following ones. Whatever alters the height calls resized() first and then
 * onLayoutChanged.
 */
#include "canvas/WidgetInspector.h"

#include "canvas/SettingsEditorBase.h"
#include "canvas/VizWidget.h"
#include "instruments/MidiInputDevices.h"
#include "ui/AccentPaint.h"
#include "ui/DesktopCallOut.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

namespace
{
    // Item ids of the drop-downs.
    constexpr int followId = 1;             // "Default (widget font)", "All devices", "Use app setting", "App accent"
    constexpr int firstListId = 2;          // the list entry at index i has the id i + 2
    // These two ids lie far above the list ids and stay distinct only while a list has fewer than
    // 898 entries. Both also pass a test for id >= firstListId, so they have to be checked before
    // it.
    constexpr int disconnectedMidiId = 900;
    constexpr int customColourId = 1000;

    // The index of "On" in the order the segments are added. A widget's glow mode is the index
    // minus one: Auto -1, Off 0, On 1.
    constexpr int glowSegmentOn = 2;

    void styleCaption (juce::Label& caption, const juce::String& text)
    {
        caption.setText (text, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centredLeft);
    }
}

juce::Array<juce::MidiDeviceInfo> WidgetInspector::systemMidiInputs()
{
    // Asks the system anew at each call, so devices plugged in since the last call appear.
    return MidiInputDevices::createSystemDevices()->getAvailableDevices();
}

WidgetInspector::WidgetInspector (MidiDeviceLister lister)
    : listMidiInputs (std::move (lister))
{
    // The false keeps the viewport from deleting body, which is a member of this object.
    viewport.setViewedComponent (&body, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (8);
    addAndMakeVisible (viewport);

    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setFont (uiFont (13.5f, 600));
    titleLabel.setInterceptsMouseClicks (false, false); // its right end overlaps the close box
    addAndMakeVisible (titleLabel);

    // Has to run before updateSummary(), which reads the selections made here.
    buildSectionRows();
    buildFooter();
    applyTextColours();
    updateSummary();
}

WidgetInspector::~WidgetInspector()
{
    // A picker still open in its call-out box must not report to a deleted inspector.
    if (auto* picker = colourPicker.getComponent())
        picker->removeChangeListener (this);

    detachPage();
}

// Cuts both links between the page and this object but doesn't delete the page; the callers
// replace or reset hostedPage afterwards. Does nothing when there is no page.
void WidgetInspector::detachPage()
{
    if (hostedPage == nullptr)
        return;

    // The callback captures this, so it is cleared before the page is let go.
    if (auto* editor = dynamic_cast<SettingsEditorBase*> (hostedPage.get()))
        editor->onContentChanged = nullptr;

    body.removeChildComponent (hostedPage.get());
}

void WidgetInspector::buildSectionRows()
{
    styleCaption (fontCaption, "Font");
    styleCaption (glowCaption, "Glow");
    styleCaption (amountCaption, "Amt");
    styleCaption (midiCaption, "MIDI");
    styleCaption (namesCaption, "Names");
    styleCaption (accentCaption, "Accent");

    fontFamilies = availableFontFamilies();
    fontBox.addItem ("Default (widget font)", followId);

    // An empty name gets no item, yet the ids still follow the index, so fontFamilies[id -
    // firstListId] stays right. The family at index 3 has the id 5 even if an earlier one was
    // skipped.
    for (int i = 0; i < fontFamilies.size(); ++i)
        if (fontFamilies[i].isNotEmpty())
            fontBox.addItem (fontFamilies[i], i + firstListId);

    fontBox.setSelectedId (followId, juce::dontSendNotification);
    fontBox.onChange = [this]
    {
        refreshSummary();

        if (onFontChanged)
        {
            const auto id = fontBox.getSelectedId();
            // The default entry is reported as an empty string, which setTarget() maps back to the
            // same entry.
            onFontChanged (id >= firstListId ? fontFamilies[id - firstListId] : juce::String());
        }
    };

    glowControl.setFieldStyle (false);
    for (auto* segment : { "Auto", "Off", "On" })
        glowControl.addItem (segment);

    glowControl.onChange = [this] (int segment)
    {
        // The amount row appears only for "On". If that changes the layout, onLayoutChanged runs
        // before onGlowChanged.
        setAmountRowShown (segment == glowSegmentOn);
        refreshSummary();
        fireGlowChanged();
    };

    amountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    amountSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amountSlider.setRange (0.2, 1.0, 0.05);
    // With the wheel off, turning it over the slider scrolls the viewport instead of changing the
    // value.
    amountSlider.setScrollWheelEnabled (false);
    amountSlider.onValueChange = [this] { fireGlowChanged(); };

    // Refills the list from the current devices. The selection is restored without notification,
    // so this alone reports no change.
    midiBox.onBeforePopup = [this] { refreshMidiList(); };
    midiBox.onChange = [this]
    {
        refreshSummary();

        const auto id = midiBox.getSelectedId();
        juce::String identifier, name;

        // The disconnected entry stands for the device that is already the target, and 0 means no
        // selection, so neither is a change to report.
        if (id == disconnectedMidiId || id == 0)
            return;

        if (id >= firstListId)
        {
            const auto index = id - firstListId;

            if (index >= midiIdentifiers.size())
                return;

            identifier = midiIdentifiers[index];
            name = midiNames[index];
        }

        // Remembered so that the next refreshMidiList() can select the same device again. For "All
        // devices" both strings are empty.
        targetMidiId = identifier;
        targetMidiName = name;

        if (onMidiInputChanged)
            onMidiInputChanged (identifier, name);
    };

    // Each id is the note name setting plus 2, so "Use app setting" is -1, "English" 0 and the
    // last entry 2. setTarget() uses the same offset the other way.
    namesBox.addItem ("Use app setting", 1);
    namesBox.addItem ("English", 2);
    namesBox.addItem (juce::String::fromUTF8 ("Solf\xc3\xa8ge (fran\xc3\xa7" "ais)"), 3);
    namesBox.addItem (juce::String::fromUTF8 ("Solf\xc3\xa8ge (English)"), 4);
    namesBox.setSelectedId (followId, juce::dontSendNotification);
    namesBox.onChange = [this]
    {
        refreshSummary();

        const auto id = namesBox.getSelectedId();

        if (id > 0 && onNoteNamesChanged)
            onNoteNamesChanged (id - 2);
    };

    accentBox.onChange = [this]
    {
        const auto id = accentBox.getSelectedId();

        // Nothing is reported yet: the colour is only known once the picker changes, and
        // changeListenerCallback() sends it then.
        if (id == customColourId)
        {
            openColourPicker();
            return;
        }

        refreshSummary();

        if (! onAccentChanged || id == 0)
            return;

        if (id == followId)
            onAccentChanged ({});
        else if (id - firstListId < accentTexts.size())
            onAccentChanged (accentTexts[id - firstListId]);
    };

    // Fills the list and selects "App accent", so the box has a valid selection before the first
    // target.
    refreshAccentList ({});

    // Added hidden, because which rows apply depends on the widget given to setTarget().
    for (auto* caption : { &fontCaption, &glowCaption, &amountCaption, &midiCaption, &namesCaption, &accentCaption })
        body.addChildComponent (*caption);

    for (auto* control : std::initializer_list<juce::Component*> { &fontBox, &glowControl, &amountSlider, &midiBox, &namesBox, &accentBox })
        body.addChildComponent (*control);
}

void WidgetInspector::buildFooter()
{
    saveAsDefaultButton.setStyle (IconTextButton::field);
    duplicateButton.setStyle (IconTextButton::field);
    removeButton.setStyle (IconTextButton::accentOutline);

    // The callbacks are looked up at the click, so they may be set or replaced after construction.
    saveAsDefaultButton.onClick = [this] { if (onSaveAsDefault) onSaveAsDefault(); };
    duplicateButton.onClick = [this] { if (onDuplicate) onDuplicate(); };
    removeButton.onClick = [this] { if (onRemove) onRemove(); };

    addAndMakeVisible (saveAsDefaultButton);
    addAndMakeVisible (duplicateButton);
    addAndMakeVisible (removeButton);
}

//==============================================================================
void WidgetInspector::setTarget (const juce::String& newTitle, const juce::String& fontName,
                                 std::unique_ptr<juce::Component> newPage, VizWidget* widget)
{
    titleLabel.setText (newTitle, juce::dontSendNotification);
    title = newTitle;
    saveAsDefaultButton.setButtonText ("Save as default for new " + newTitle.toLowerCase() + " widgets");

    // A font that isn't in the list is shown as the default entry. Nothing is reported, so the
    // widget's own setting isn't overwritten by this.
    const auto familyIndex = fontName.isEmpty() ? -1 : fontFamilies.indexOf (fontName);
    fontBox.setSelectedId (familyIndex >= 0 ? familyIndex + firstListId : followId, juce::dontSendNotification);

    if (widget != nullptr)
    {
        glowControl.setSelectedIndex (widget->getGlowMode() + 1, false);
        // In Auto the slider shows the app's amount, so switching to "On" starts from that value.
        amountSlider.setValue (widget->getGlowMode() == -1 ? appGlowAmount : widget->getGlowAmount(),
                               juce::dontSendNotification);
        glowRowShown = widget->supportsGlow();
    }
    else
    {
        glowRowShown = true;
    }

    // Read after the glow control has its new index, since the row depends on it.
    amountRowShown = glowRowShown && glowControl.getSelectedIndex() == glowSegmentOn;

    midiRowShown = widget != nullptr && widget->acceptsMidiInput();

    if (midiRowShown)
    {
        // The target has to be stored before refreshMidiList(), which selects the entry that
        // matches it.
        targetMidiId = widget->getMidiDeviceId();
        targetMidiName = widget->getMidiDeviceName();
        refreshMidiList();
    }

    namesRowShown = widget != nullptr && widget->supportsNoteNames();

    if (namesRowShown)
        namesBox.setSelectedId (widget->getNoteNames() + 2, juce::dontSendNotification);

    accentRowShown = widget != nullptr && widget->supportsAccent();

    if (accentRowShown)
        refreshAccentList (widget->getAccentPaint());

    // The old page is detached while it still exists; the assignment that follows deletes it.
    detachPage();
    hostedPage = std::move (newPage);
    pageHeight = 0;

    if (hostedPage != nullptr)
    {
        pageHeight = hostedPage->getHeight();
        body.addAndMakeVisible (*hostedPage);

        if (auto* editor = dynamic_cast<SettingsEditorBase*> (hostedPage.get()))
        {
            editor->onContentChanged = [this]
            {
                // Content changes that leave the height as it was need no new layout. For the
                // others the new height is stored before resized(), so the next change is compared
                // with it.
                if (hostedPage == nullptr || hostedPage->getHeight() == pageHeight)
                    return;

                pageHeight = hostedPage->getHeight();
                resized();

                if (onLayoutChanged)
                    onLayoutChanged();
            };
        }

        disableSliderWheel (*hostedPage);
    }

    updateSummary();
    // Uses the count updateSummary() has just made: the section opens by itself only when the
    // widget overrides something.
    expanded = numOverridden > 0;

    viewport.setViewPosition (0, 0);
    resized();
    repaint();
}

void WidgetInspector::clearTarget()
{
    // Same order as in setTarget(): detach first, then delete. The optional rows are switched off
    // as well, so the next target starts without them.
    detachPage();
    hostedPage.reset();
    pageHeight = 0;
    midiRowShown = namesRowShown = accentRowShown = amountRowShown = false;

    for (auto* component : std::initializer_list<juce::Component*> { &midiCaption, &midiBox, &namesCaption, &namesBox,
                                                                     &accentCaption, &accentBox, &amountCaption, &amountSlider })
        component->setVisible (false);

    setVisible (false);
}

//==============================================================================
void WidgetInspector::setAmountRowShown (bool shown)
{
    // Moving between "Auto" and "Off" leaves the row hidden and so causes no layout. Otherwise
    // updateSummary() comes before resized(), because numRows counts this row.
    if (shown == amountRowShown)
        return;

    amountRowShown = shown;
    updateSummary();
    resized();

    if (onLayoutChanged)
        onLayoutChanged();
}

void WidgetInspector::fireGlowChanged()
{
    // Mode and amount are sent together whichever control changed: "On" with the slider at 0.6
    // gives (1, 0.6).
    if (onGlowChanged)
        onGlowChanged (glowControl.getSelectedIndex() - 1, (float) amountSlider.getValue());
}

void WidgetInspector::refreshMidiList()
{
    midiBox.clear (juce::dontSendNotification);
    midiBox.addItem ("All devices", followId);
    midiIdentifiers.clear();
    midiNames.clear();

    const auto devices = listMidiInputs != nullptr ? listMidiInputs() : juce::Array<juce::MidiDeviceInfo>();

    for (const auto& device : devices)
    {
        // Both arrays take every device, even an unnamed one that gets no item, so that ids and
        // indices stay in step. The first device has the id 2.
        midiIdentifiers.add (device.identifier);
        midiNames.add (device.name);

        if (device.name.isNotEmpty())
            midiBox.addItem (device.name, midiIdentifiers.size() - 1 + firstListId);
    }

    if (targetMidiId.isEmpty())
    {
        midiBox.setSelectedId (followId, juce::dontSendNotification);
        return;
    }

    auto index = midiIdentifiers.indexOf (targetMidiId);

    // The identifier decides; the name is the fallback for a device listed under a different
    // identifier. The stored target isn't changed by such a match.
    if (index < 0)
        index = midiNames.indexOf (targetMidiName);

    if (index >= 0)
    {
        midiBox.setSelectedId (index + firstListId, juce::dontSendNotification);
        return;
    }

    // Keeps an absent device visible as the selection instead of falling back to "All devices",
    // which would misstate the widget's setting.
    midiBox.addItem (targetMidiName + " (disconnected)", disconnectedMidiId);
    midiBox.setSelectedId (disconnectedMidiId, juce::dontSendNotification);
}

void WidgetInspector::refreshAccentList (const juce::String& paintText)
{
    accentBox.clear (juce::dontSendNotification);
    accentTexts.clear();
    accentBox.addItem ("App accent", followId);

    const auto addGradients = [this] (const std::vector<SavedGradient>& gradients)
    {
        for (const auto& gradient : gradients)
        {
            AccentPaint paint;
            paint.stops = gradient.stops;
            // The text form is the key: it is what gets reported on a choice and what a widget's
            // paint is compared with below.
            accentTexts.add (paint.toString());

            // The text is already added, so size() + 1 is its index plus 2: the first gradient
            // gets the id 2. Unnamed gradients keep their place in accentTexts without an item.
            if (gradient.name.isNotEmpty())
                accentBox.addItem (gradient.name, accentTexts.size() + 1);
        }
    };

    addGradients (builtinGradients());
    addGradients (savedGradients());

    // Choosing the custom colour opens the picker even when it is already the selection, which
    // the box itself would not report.
    accentBox.addSeparator();
    accentBox.getRootMenu()->addItem (juce::PopupMenu::Item (juce::String::fromUTF8 ("Custom colour\xe2\x80\xa6"))
                                          .setID (customColourId)
                                          .setAction ([safeThis = juce::Component::SafePointer<WidgetInspector> (this)]
                                                      {
                                                          if (safeThis != nullptr)
                                                              safeThis->openColourPicker();
                                                      }));

    if (paintText.isEmpty())
    {
        accentBox.setSelectedId (followId, juce::dontSendNotification);
        return;
    }

    // A paint that matches no gradient counts as a custom colour. In both cases the picker will
    // open with the paint's representative colour.
    const auto index = accentTexts.indexOf (paintText);
    accentBox.setSelectedId (index >= 0 ? index + firstListId : customColourId, juce::dontSendNotification);
    customAccent = parseAccentPaint (paintText, getAppAccentPaint()).representativeColour();
}

void WidgetInspector::openColourPicker()
{
    // One picker at a time: the menu's own choice and the change it makes may both ask.
    if (colourPicker != nullptr)
        return;

    auto picker = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showSliders
                                                          | juce::ColourSelector::showColourspace);
    // Set before the listener is added, so the starting colour isn't reported as a choice.
    picker->setCurrentColour (juce::Colour (customAccent), juce::dontSendNotification);
    picker->setSize (260, 280);
    picker->setColour (juce::ColourSelector::backgroundColourId, ThemePalette::panelBackground);
    picker->setColour (juce::ColourSelector::labelTextColourId, ThemePalette::textPrimary);
    picker->addChangeListener (this);
    // Stored before the move below, which leaves picker empty. The call-out then owns the picker,
    // and this pointer serves the one-at-a-time test and the destructor.
    colourPicker = picker.get();

    launchDesktopCallOut (std::move (picker), accentBox.getScreenBounds(), *this);
}

void WidgetInspector::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* picker = dynamic_cast<juce::ColourSelector*> (source);

    if (picker == nullptr)
        return;

    // The alpha is forced to opaque, whatever the picker holds, and the colour is kept as the
    // start for the next picker.
    customAccent = picker->getCurrentColour().withAlpha ((juce::uint8) 0xFF).getARGB();
    refreshSummary();

    if (onAccentChanged)
    {
        AccentPaint paint;
        paint.colour = customAccent;
        onAccentChanged (paint.toString());
    }
}

void WidgetInspector::updateSummary()
{
    juce::StringArray overridden, following;

    const auto sort = [&] (const char* name, bool isFollowing)
    {
        (isFollowing ? following : overridden).add (name);
    };

    // The font row has no condition, so one of the two lists is never empty. For MIDI, a
    // disconnected device counts as overridden too.
    sort ("Font", fontBox.getSelectedId() == followId);

    if (glowRowShown)
        sort ("Glow", glowControl.getSelectedIndex() == 0);

    if (midiRowShown)
        sort ("MIDI", midiBox.getSelectedId() == followId);

    if (namesRowShown)
        sort ("Note names", namesBox.getSelectedId() == followId);

    if (accentRowShown)
        sort ("Accent", accentBox.getSelectedId() == followId);

    // The amount row takes space but isn't a setting of its own. With a font chosen, glow on and
    // no other rows there are 3 rows, 2 of them overridden, and the summary names Font and Glow.
    numRows = (amountRowShown ? 1 : 0) + overridden.size() + following.size();
    numOverridden = overridden.size();

    const auto separator = juce::String::fromUTF8 (" \xc2\xb7 ");
    summary = numOverridden > 0 ? overridden.joinIntoString (separator) + " -- overridden"
                                : following.joinIntoString (separator) + " -- following app settings";
}

void WidgetInspector::refreshSummary()
{
    updateSummary();
    repaint();
    body.repaint();
}

void WidgetInspector::applyTextColours()
{
    // The labels keep a copy of the colour, so it has to be set again when the look changes;
    // lookAndFeelChanged() does that.
    titleLabel.setColour (juce::Label::textColourId, ThemePalette::textPrimary);

    for (auto* caption : { &fontCaption, &glowCaption, &amountCaption, &midiCaption, &namesCaption, &accentCaption })
        caption->setColour (juce::Label::textColourId, ThemePalette::textSecondary);
}

void WidgetInspector::lookAndFeelChanged()
{
    applyTextColours();
    repaint();
}

void WidgetInspector::toggleSection()
{
    // Lasts until the next setTarget(), which sets it anew from the overrides.
    expanded = ! expanded;
    updateSummary();
    resized();
    repaint();
    body.repaint();

    if (onLayoutChanged)
        onLayoutChanged();
}

//==============================================================================
void disableSliderWheel (juce::Component& component)
{
    // Walks the whole tree below the component, itself included. Sliders added later aren't
    // reached, so it has to run once the page is complete.
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
        slider->setScrollWheelEnabled (false);

    for (auto* child : component.getChildren())
        disableSliderWheel (*child);
}
