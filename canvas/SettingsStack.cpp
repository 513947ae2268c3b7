/*
 * Builds and lays out a settings page from a list of rows whose labels and controls are child
 * components. ownedComponents owns those components, while rows holds raw pointers to the same
 * objects plus each row's state. An add call creates its components first and then goes through
 * appendRow, where the new height makes JUCE call resized. Later changes to visibility, parents or
 * a parent switch go through contentChanged, which also tells the host. resized places the
 * components and writes y and firstSection into the rows, and paint draws headers and connectors
 * from those values.
 */
#include "canvas/SettingsStack.h"

#include "canvas/VizWidget.h"
#include "processor/SettingValueForms.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"

namespace
{
    constexpr float captionFontHeight = 12.5f;
    constexpr float valueFontHeight = 11.5f;
    constexpr float disabledAlpha = 0.45f;

    // Row geometry in pixels.
    constexpr int rowBoxHeight = 34;
    constexpr int captionMinimum = 112;      // the caption keeps this much before the control grows
    constexpr int controlMinimum = 80;
    constexpr int controlMaximum = 200;
    constexpr int valueStripWidth = 46;
    // Leaves 4 pixels on each side of the read-out inside its strip: (46 - 38) / 2.
    constexpr int valueLabelWidth = 38;
    constexpr int switchWidth = 38;
    constexpr int switchHeight = 21;
    constexpr int switchTop = 6;
    constexpr int fieldHeight = 30;
    // Centres the 30 pixel field in the 34 pixel row box, with 2 above and 2 below.
    constexpr int fieldTop = 2;

    // Ids start at 1 because JUCE reserves 0 for "nothing selected". For the items "Off", "" and
    // "Fast" the box gets the ids 1 and 3, so choosing "Fast" still reports index 2.
    void addItems (juce::ComboBox& box, const juce::StringArray& items)
    {
        // The id stays tied to the list position, so an empty item leaves a gap in the ids.
        for (int i = 0; i < items.size(); ++i)
            if (items[i].isNotEmpty())
                box.addItem (items[i], i + 1);
    }

    // A null control, or one that is not a switch, counts as not off, so a child of a section
    // header, choice or slider is not hidden by its parent's value.
    bool isSwitchOff (const juce::Component* control)
    {
        auto* toggle = dynamic_cast<const ToggleSwitch*> (control);
        return toggle != nullptr && ! toggle->isOn();
    }

    // Null is normal here: a section header has no components, and only a slider with a formatter
    // has a value label.
    void showComponent (juce::Component* component, bool shown)
    {
        if (component != nullptr)
            component->setVisible (shown);
    }

    // A switch's caption reads as the setting itself, so it is brighter than other captions.
    void styleCaption (juce::Label& label, bool isSwitchCaption)
    {
        label.setColour (juce::Label::textColourId, isSwitchCaption ? ThemePalette::textPrimary : ThemePalette::textSecondary);
        label.setFont (uiFont (captionFontHeight, 400));
    }

    void styleValueLabel (juce::Label& label)
    {
        label.setColour (juce::Label::textColourId, ThemePalette::textMuted);
        label.setFont (uiMonoFont (valueFontHeight, 400));
    }
}

SettingsStack::SettingsStack() = default;

SettingsStack::~SettingsStack()
{
    // The controls' callbacks may refer to this page: drop them before the members go.
    for (auto& row : rows)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (row.control))
            box->onChange = nullptr;
        else if (auto* toggle = dynamic_cast<ToggleSwitch*> (row.control))
            toggle->onChange = nullptr;
        else if (auto* slider = dynamic_cast<juce::Slider*> (row.control))
            slider->onValueChange = slider->onDragEnd = nullptr;
    }

    // rows goes first because it points into ownedComponents; the other way round it would hold
    // dangling pointers.
    rows.clear();
    ownedComponents.clear();
    onContentChanged = nullptr;
}

std::unique_ptr<SettingsStack> SettingsStack::create()
{
    return std::make_unique<SettingsStack>();
}

//==============================================================================
int SettingsStack::appendRow (Row row)
{
    rows.push_back (std::move (row));
    // The new row is visible and has no parent, so the height grows by 30 or 40, and that size
    // change makes JUCE run resized, which places the new controls. onContentChanged is not called
    // for an appended row.
    updateHeight();
    return (int) rows.size() - 1;
}

// Until a row's label points to the result, neither resized nor applyLabelStyles reaches it, so a
// caller that puts it in no row must place and restyle it itself.
juce::Label* SettingsStack::addRowLabel (const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    styleCaption (*label, false);
    addAndMakeVisible (*label);

    auto* result = label.get();
    ownedComponents.push_back (std::move (label));
    return result;
}

int SettingsStack::addSection (const juce::String& title)
{
    Row row;
    row.isSection = true;
    row.title = title;
    return appendRow (std::move (row));
}

int SettingsStack::addChoice (const juce::String& caption, const juce::StringArray& items, int selectedIndex,
                              std::function<void (int)> onChange)
{
    Row row;
    row.label = addRowLabel (caption);

    auto box = std::make_unique<juce::ComboBox>();
    addItems (*box, items);
    // An index of -1 becomes id 0, which leaves the box without a selection.
    box->setSelectedId (selectedIndex + 1, juce::dontSendNotification);

    auto* boxPtr = box.get();
    box->onChange = [boxPtr, onChange = std::move (onChange)]
    {
        if (onChange)
            onChange (boxPtr->getSelectedId() - 1);
    };

    addAndMakeVisible (*box);
    row.control = boxPtr;
    ownedComponents.push_back (std::move (box));
    return appendRow (std::move (row));
}

int SettingsStack::addToggle (const juce::String& caption, bool initialState, std::function<void (bool)> onChange)
{
    Row row;
    row.label = addRowLabel (caption);
    styleCaption (*row.label, true);

    auto toggle = std::make_unique<ToggleSwitch>();
    // Set before onChange is assigned, so the initial state is not reported as a flip.
    toggle->setOn (initialState, false);

    // The row index is known now: rows are only ever appended.
    const auto index = (int) rows.size();
    // hasChildren is looked up at the flip, not captured, because setRowParent links children
    // after this row was added. The caller's callback runs before the relayout, so row changes it
    // makes are included in the final height.
    toggle->onChange = [this, index, onChange = std::move (onChange)] (bool isOn)
    {
        if (onChange)
            onChange (isOn);

        if (isValidRow (index) && rows[(size_t) index].hasChildren)
            contentChanged();
    };

    addAndMakeVisible (*toggle);
    row.control = toggle.get();
    ownedComponents.push_back (std::move (toggle));
    return appendRow (std::move (row));
}

int SettingsStack::addSlider (const juce::String& caption, double minimum, double maximum, double interval, double value,
                              std::function<void (double)> onChange, std::function<void()> onCommit,
                              std::function<juce::String (double)> formatValue)
{
    Row row;
    row.label = addRowLabel (caption);

    if (formatValue)
    {
        auto valueLabel = std::make_unique<juce::Label> (juce::String(), formatValue (value));
        styleValueLabel (*valueLabel);
        valueLabel->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*valueLabel);
        row.valueLabel = valueLabel.get();
        ownedComponents.push_back (std::move (valueLabel));
    }

    auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // The range must come first: setValue clamps to the current range, and a new JUCE slider has 0
    // to 10, so a value of 50 would be cut to 10.
    slider->setRange (minimum, maximum, interval);
    slider->setValue (value, juce::dontSendNotification);

    auto* sliderPtr = slider.get();
    auto* valueLabelPtr = row.valueLabel;
    // Both lambdas share one onCommit, so state kept inside the callable is not split between two
    // copies.
    auto commit = std::make_shared<std::function<void()>> (std::move (onCommit));

    // A drag reports every step and commits once, when it ends; any other change commits at once.
    slider->onValueChange = [sliderPtr, valueLabelPtr, commit, onChange = std::move (onChange),
                             formatValue = std::move (formatValue)]
    {
        const auto current = sliderPtr->getValue();

        if (valueLabelPtr != nullptr && formatValue)
            valueLabelPtr->setText (formatValue (current), juce::dontSendNotification);

        if (onChange)
            onChange (current);

        // A drag passing 11 and 12 calls onChange twice and commits once from onDragEnd; a mouse
        // wheel step has no button down, so it commits here.
        if (*commit && ! sliderPtr->isMouseButtonDown())
            (*commit)();
    };

    slider->onDragEnd = [commit]
    {
        if (*commit)
            (*commit)();
    };

    addAndMakeVisible (*slider);
    row.control = sliderPtr;
    ownedComponents.push_back (std::move (slider));
    return appendRow (std::move (row));
}

int SettingsStack::addBackgroundAndGuides (bool* showFlags, VizWidget* widget, std::function<void()> onChanged, bool withGuides)
{
    // which is the index into showFlags, 0 for the background and 1 for the guides. The flag is
    // written before the repaint and the callback, so both work with the new state.
    auto makeHandler = [showFlags, widget, onChanged] (int which)
    {
        return [showFlags, widget, onChanged, which] (bool isOn)
        {
            showFlags[which] = isOn;

            if (widget != nullptr)
                widget->repaint();

            if (onChanged)
                onChanged();
        };
    };

    const auto backgroundRow = addToggle ("Background", showFlags[0], makeHandler (0));

    // Without this row, showFlags[1] is neither read nor written by the page.
    if (withGuides)
        addToggle ("Guides", showFlags[1], makeHandler (1));

    return backgroundRow;
}

//==============================================================================
void SettingsStack::setRowEnabled (int row, bool enabled)
{
    if (! isValidRow (row))
        return;

    const auto& r = rows[(size_t) row];

    // Both pointers are null for a section header, so the call changes nothing there.
    for (auto* component : { (juce::Component*) r.label, r.control })
    {
        if (component != nullptr)
        {
            component->setEnabled (enabled);
            component->setAlpha (enabled ? 1.0f : disabledAlpha);
        }
    }
}

void SettingsStack::setRowVisible (int row, bool visible)
{
    // An unchanged value returns early, so the host gets no onContentChanged for it.
    if (! isValidRow (row) || rows[(size_t) row].visible == visible)
        return;

    // The layout that contentChanged runs shows and hides the row's components.
    rows[(size_t) row].visible = visible;
    contentChanged();
}

// With row 2 already a child of row 1, setRowParent (1, 2) walks from 2 to 1, finds the row itself
// and leaves the links alone. setRowParent (1, 1) stops at the first step.
void SettingsStack::setRowParent (int row, int parentRow)
{
    if (! isValidRow (row) || ! isValidRow (parentRow))
        return;

    // A row that became its own ancestor would make the visibility walk endless.
    for (auto ancestor = parentRow; ancestor != -1; ancestor = rows[(size_t) ancestor].parent)
        if (ancestor == row)
            return;

    rows[(size_t) row].parent = parentRow;
    // The handler from addToggle relayouts only when this flag is set; without it, flipping the
    // parent would not show or hide the child.
    rows[(size_t) parentRow].hasChildren = true;
    contentChanged();
}

void SettingsStack::setChoiceItems (int row, const juce::StringArray& items, int selectedIndex)
{
    if (! isValidRow (row))
        return;

    if (auto* box = dynamic_cast<juce::ComboBox*> (rows[(size_t) row].control))
    {
        // The old items must go first: the new ones reuse the ids from 1, and JUCE needs ids to be
        // unique within a box.
        box->clear (juce::dontSendNotification);
        addItems (*box, items);
        box->setSelectedId (selectedIndex + 1, juce::dontSendNotification);
    }
}

int SettingsStack::getChoiceIndex (int row) const
{
    if (! isValidRow (row))
        return -1;

    // getSelectedId is 0 with nothing selected, so a choice row can return -1 as well.
    if (auto* box = dynamic_cast<juce::ComboBox*> (rows[(size_t) row].control))
        return box->getSelectedId() - 1;

    return -1;
}

// Walks up the parents and stops at the first hidden row or switched-off parent. With row 3 under
// row 2 under row 1, turning row 1 off hides both others, even while row 2 is on.
bool SettingsStack::isRowShown (int row) const
{
    if (! isValidRow (row))
        return false;

    // setRowParent never forms a cycle, so the chain ends at a top-level row.
    for (auto index = row;;)
    {
        const auto& r = rows[(size_t) index];

        if (! r.visible)
            return false;

        if (r.parent == -1)
            return true;

        // Only the parent's switch is tested, not the row's own, so a switch that is off stays on
        // the page and can be turned on again.
        if (isSwitchOff (rows[(size_t) r.parent].control))
            return false;

        index = r.parent;
    }
}

const SettingsStack::Row* SettingsStack::getRow (int row) const
{
    return isValidRow (row) ? &rows[(size_t) row] : nullptr;
}

// A section, two top-level rows and one hidden child give 30 + 40 + 40 = 110; showing the child
// makes it 150.
void SettingsStack::updateHeight()
{
    auto height = 0;

    for (int i = 0; i < (int) rows.size(); ++i)
        if (isRowShown (i))
            height += rows[(size_t) i].isSection ? sectionHeight : rowHeight;

    setBounds (getX(), getY(), juce::jmax (getWidth(), minimumWidth), height);
}

void SettingsStack::contentChanged()
{
    updateHeight();
    // setBounds runs resized only when the size changes. A new parent link can change a row's
    // indent at the same height, so the layout is run here in any case.
    resized();

    if (onContentChanged)
        onContentChanged();
}

//==============================================================================
void SettingsStack::resized()
{
    const auto width = getWidth();
    auto y = 0;
    auto sectionSeen = false;

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        auto& row = rows[(size_t) i];
        const auto shown = isRowShown (i);

        showComponent (row.label, shown);
        showComponent (row.control, shown);
        showComponent (row.valueLabel, shown);

        if (! shown)
            continue;

        // Stored for paint; a hidden row keeps its old value, which paint skips.
        row.y = y;

        if (row.isSection)
        {
            // Only shown sections count, so when the first one is hidden the next takes its place
            // and loses its divider line.
            row.firstSection = ! sectionSeen;
            sectionSeen = true;
            y += sectionHeight;
            continue;
        }

        const auto indent = row.parent != -1 ? childIndent : 0;
        const auto avail = width - indent;
        const auto valueWidth = row.valueLabel != nullptr ? valueStripWidth : 0;
        // The caption is given 112 first, the control takes the rest within 80 to 200, and the
        // read-out strip is added on top. For a slider with a read-out at width 220, 220 - 46 -
        // 112 = 62 is raised to 80, plus 46 makes 126, which leaves the caption 94. The outer jmin
        // keeps the control inside a very narrow row.
        const auto controlWidth = juce::jmin (avail, juce::jlimit (controlMinimum, controlMaximum,
                                                                   avail - valueWidth - captionMinimum) + valueWidth);

        auto controlArea = juce::Rectangle<int> (indent, y, avail, rowBoxHeight).removeFromRight (controlWidth);

        // The read-out strip is cut from the right edge first, so the slider gets what is left of
        // it.
        if (row.valueLabel != nullptr)
        {
            const auto strip = controlArea.removeFromRight (juce::jmin (controlArea.getWidth(), valueStripWidth));
            row.valueLabel->setBounds (strip.getX() + (strip.getWidth() - valueLabelWidth) / 2, y,
                                       valueLabelWidth, rowBoxHeight);
        }

        if (row.control != nullptr)
        {
            // A switch keeps its fixed size at the right edge, while boxes and sliders fill the
            // control area.
            if (dynamic_cast<ToggleSwitch*> (row.control) != nullptr)
            {
                const auto strip = controlArea.removeFromRight (juce::jmin (controlArea.getWidth(), switchWidth));
                row.control->setBounds (strip.getX() + (strip.getWidth() - switchWidth) / 2, y + switchTop,
                                        switchWidth, switchHeight);
            }
            else
            {
                row.control->setBounds (controlArea.getX(), y + fieldTop, controlArea.getWidth(), fieldHeight);
            }
        }

        if (row.label != nullptr)
            row.label->setBounds (indent, y, avail - controlWidth, rowBoxHeight);

        // The step is 40 and the row box 34, which leaves 6 pixels between rows.
        y += rowHeight;
    }
}

void SettingsStack::paint (juce::Graphics& g)
{
    const auto width = getWidth();

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];

        if (! isRowShown (i))
            continue;

        if (row.isSection)
        {
            if (! row.firstSection && width > 0)
            {
                g.setColour (ThemePalette::subtleFill);
                g.fillRect (0, row.y + 4, width, 1);
            }

            g.setColour (ThemePalette::scrollbarThumb);
            g.setFont (uiMonoFont (10.0f, 500).withExtraKerningFactor (0.16f));
            g.drawText (row.title.toUpperCase(), juce::Rectangle<int> (0, row.y + 12, width, 14),
                        juce::Justification::centredLeft, false);
        }
        else if (row.parent != -1)
        {
            // The connector from the parent row down to this row's caption.
            g.setColour (ThemePalette::divider);
            // x = 9 is the middle of the 18 pixel indent and 17 is half the row box, so the line
            // ends level with the caption's middle. The branch stops at 14, short of the caption
            // at 18.
            g.fillRect (9, row.y, 1, 17);
            g.fillRect (9, row.y + 17, 5, 1);
        }
    }
}

// The labels hold copies of the palette colours, so these must be set again after a theme change;
// headers and lines read the palette in paint and need only the repaint.
void SettingsStack::lookAndFeelChanged()
{
    applyLabelStyles();
    repaint();
}

void SettingsStack::applyLabelStyles()
{
    for (auto& row : rows)
    {
        if (row.label != nullptr)
            styleCaption (*row.label, dynamic_cast<ToggleSwitch*> (row.control) != nullptr);

        if (row.valueLabel != nullptr)
            styleValueLabel (*row.valueLabel);
    }
}

//==============================================================================
void writeBackgroundAndGuides (juce::XmlElement& element, const bool* flags)
{
    // flags must point to two values, the background first.
    element.setAttribute ("showBg", flags[0] ? 1 : 0);
    element.setAttribute ("showGuides", flags[1] ? 1 : 0);
}

void readBackgroundAndGuides (const juce::XmlElement& element, bool* flags)
{
    flags[0] = settingforms::readFlag (element, "showBg", flags[0]);
    flags[1] = settingforms::readFlag (element, "showGuides", flags[1]);
}
