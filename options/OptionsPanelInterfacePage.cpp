/*
 * Runs the page for theme, accent, backdrop, glow and transparency. buildInterfacePage wires the
 * controls once, and layoutInterfacePage then turns the current state into rows and stores the
 * rectangles of swatches and tiles, which are not components. paintInterfacePage draws into those
 * rectangles and handleInterfaceClick looks clicks up in them, so a change in the number of
 * entries needs a refresh() before either is right again. User changes update the panel's own
 * state and go out through the on... callbacks, while the set... methods bring state in from
 * outside.
 */
#include "options/OptionsPanel.h"

#include "canvas/BackdropPicture.h"
#include "log/Log.h"
#include "options/GradientStops.h"
#include "options/LayoutRoutines.h"
#include "options/PreviewTile.h"
#include "options/SavedColours.h"
#include "options/VideoPageTexts.h"
#include "ui/ApproxEqual.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <algorithm>

namespace
{
const juce::String solidHint = juce::CharPointer_UTF8 (
    "+ picks a custom colour and saves it \xc2\xb7 right-click a saved colour to remove it");
const juce::String gradientHint = juce::CharPointer_UTF8 (
    "Gradients colour notes, keys and meters along each widget's own axis \xc2\xb7 right-click one of yours to "
    "edit or delete it");
constexpr auto glowText = "Bloom on notes, meters and everything else that lights up. Reads well on camera, costs a "
                          "little GPU.";
constexpr auto transparentTitle = "Transparent background";
constexpr auto transparentText = "Renders the canvas with a real alpha channel, so a window capture composites over "
                                 "your footage with no green screen. A checkerboard shows what will be transparent.";
constexpr auto focusModeNote = "The toolbar and status bar are still captured -- use focus mode for a clean take.";

constexpr int rowHeight = 46;
constexpr int labelColumn = 96;
constexpr int swatchPitch = 34;
constexpr int tileHeight = 78;
// 10 px more than tileHeight, which is the gap between two rows of tiles.
constexpr int tilePitch = 88;
constexpr int focusModeSlotWidth = 110;
// These two indices must match the order in which buildInterfacePage adds "Solid" and "Gradient"
// to styleControl.
constexpr int solidStyle = 0;
constexpr int gradientStyle = 1;
// Upper end of the dim slider and also the clamp in setBackdrop, so a value from outside cannot
// exceed what the user can set.
constexpr float maxDim = 0.8f;

// Ids start at 1 because onGradientMenuResult takes 0 and below as nothing chosen.
enum GradientMenuItem
{
    editItem = 1,
    duplicateItem = 2,
    deleteItem = 3
};

// Counts the swatches that fit beside the label column. The added 8 means that n columns need 34 n
// - 8 px, as no gap follows the last one. A row of 374 gives (374 - 96 + 8) / 34 = 8 columns; a
// very narrow row still gives 1, which keeps the division in swatchRowHeight valid.
int swatchColumns (int rowWidth)
{
    return juce::jmax (1, (rowWidth - labelColumn + 8) / swatchPitch);
}

// Rounds the number of lines up and adds 8 px. Nine swatches in 8 columns need (9 + 7) / 8 = 2
// lines, so 76 px; an empty list still takes one line, 42 px. The callers then trim 8 px at the
// top and bottom.
int swatchRowHeight (int count, int columns)
{
    return juce::jmax (1, (count + columns - 1) / columns) * swatchPitch + 8;
}

int tileColumns (int rowWidth)
{
    return rowWidth >= 374 ? 3 : (rowWidth >= 246 ? 2 : 1);
}

// A label 96 x 20 at the row's left, centred vertically; a narrower row moves it left by half
// the shortfall.
juce::Rectangle<int> rowLabelBounds (juce::Rectangle<int> row)
{
    // A row 80 px wide lacks 16 px, so the label starts 8 px left of the row.
    const auto shortfall = juce::jmax (0, labelColumn - row.getWidth());
    return { row.getX() - shortfall / 2, row.getY() + (row.getHeight() - 20) / 2, labelColumn, 20 };
}

// Compares colours exactly and positions with a tolerance. Lists with fewer than two stops never
// match, so a solid accent marks no gradient tile as selected. Names and ids play no part: two
// gradients with equal stops both show as selected.
bool sameStops (const std::vector<ColourStop>& a, const std::vector<ColourStop>& b)
{
    if (a.size() < 2 || a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].colour != b[i].colour || ! approxEqual (a[i].position, b[i].position))
            return false;

    return true;
}

// Returns the index of the first rectangle that holds the position, or -1. An empty list gives -1
// too, which is how swatches that are not on show drop out of hit testing.
int hitIndex (const std::vector<juce::Rectangle<int>>& bounds, juce::Point<int> position)
{
    for (size_t i = 0; i < bounds.size(); ++i)
        if (bounds[i].contains (position))
            return (int) i;

    return -1;
}

void setupSlider (juce::Slider& slider, double low, double high)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (low, high, 0.05);
}
} // namespace

void OptionsPanel::buildInterfacePage()
{
    // The entry 0 stands for the theme's own canvas colour: paintInterfacePage draws it in that
    // colour with a slash, and a click hands the 0 itself to the callback. The order here is the
    // order of the swatches and the meaning of backdropColourIndex.
    backdropPresets = { 0u, 0xFF000000u, 0xFF1D1D24u, 0xFF2A2E38u, 0xFF0E1B2Eu, 0xFF221433u, 0xFF00B140u, 0xFF0047BBu };

    // addChildComponent adds the controls without showing them; layoutPage later shows those that
    // the current layout has placed. A new control for this page must be added here and also
    // placed in layoutInterfacePage.
    for (auto* child : std::initializer_list<juce::Component*> {
             &modeLabel, &modeControl, &styleLabel, &styleControl, &accentLabel, &savedLabel, &appearanceHintLabel,
             &gradientEditor, &backdropLabel, &pictureLabel, &choosePictureButton, &removePictureButton, &fitLabel,
             &fitControl, &dimLabel, &dimSlider, &glowSwitch, &glowAmountLabel, &glowAmountSlider,
             &transparentBackgroundSwitch, &focusModeButton })
        addChildComponent (child);

    for (auto* label : { &modeLabel, &styleLabel, &accentLabel, &savedLabel, &backdropLabel, &pictureLabel, &fitLabel,
                         &dimLabel, &glowAmountLabel })
        styleRowLabel (*label);

    appearanceHintLabel.setFont (uiFont (11.0f, 400));
    appearanceHintLabel.setJustificationType (juce::Justification::topLeft);
    appearanceHintLabel.setBorderSize ({});
    // The gradient hint's row is sized for wrapped lines, so the text must wrap, not squeeze.
    appearanceHintLabel.setMinimumHorizontalScale (1.0f);

    for (auto* text : { "Dark", "Light" })
        modeControl.addItem (text);

    for (auto* text : { "Solid", "Gradient" })
        styleControl.addItem (text);

    for (auto* text : { "Fill", "Fit", "Stretch", "Tile" })
        fitControl.addItem (text);

    for (auto* control : { &modeControl, &styleControl, &fitControl })
        control->setFieldStyle (false);

    setupSlider (dimSlider, 0.0, maxDim);
    setupSlider (glowAmountSlider, 0.2, 1.0);

    modeControl.onChange = [this] (int mode) { callIfSet (onThemeModeChanged, mode); };

    styleControl.onChange = [this] (int style)
    {
        // Going back to solid keeps the look close: the gradient's representative colour becomes
        // the accent. It has to be read before the stops are cleared, because it is worked out
        // from them.
        if (style == solidStyle)
        {
            gradientEditorOpen = false;
            const auto colour = accentPaint.representativeColour();
            accentPaint.stops.clear();
            accentPaint.colour = colour;
            accentColour = colour;
            callIfSet (onAccentColourChanged, accentColour);
        }
        else if (accentPaint.stops.size() < 2)
        {
            if (const auto gradients = allGradients(); ! gradients.empty())
                applyGradient (gradients.front());
        }

        refresh();
    };

    // Follows the gradient editor while the user works in it. The callback gets false here and
    // true from applyGradient, so the receiver can tell a running edit from a gradient that was
    // chosen or saved.
    gradientEditor.onChange = [this] (const SavedGradient& gradient)
    {
        accentPaint.stops = gradient.stops;
        accentPaint.colour = accentPaint.representativeColour();
        accentColour = accentPaint.colour;
        callIfSet (onAccentPaintChanged, accentPaint, false);
        repaint();
    };

    gradientEditor.onSave = [this] (const SavedGradient& gradient)
    {
        // The id decides between replacing and adding: a known id overwrites its entry in place
        // and so keeps its tile position, while an unknown one goes to the end of the list.
        const auto same = std::find_if (savedGradients.begin(), savedGradients.end(),
                                        [&gradient] (const SavedGradient& g) { return g.id == gradient.id; });

        if (same != savedGradients.end())
            *same = gradient;
        else
            savedGradients.push_back (gradient);

        // The editor is marked closed and the list updated before refresh(), since the layout
        // reads both: the flag for the editor's row and the list for the number of tiles.
        gradientEditorOpen = false;
        notifySavedGradients();
        applyGradient (gradient);
        refresh();
    };

    gradientEditor.onCancel = [this]
    {
        // The last live preview stays: the editor heard of it already.
        gradientEditorOpen = false;
        refresh();
    };

    choosePictureButton.setStyle (IconTextButton::field);
    removePictureButton.setStyle (IconTextButton::field);

    choosePictureButton.onClick = [this]
    {
        // launchAsync returns at once, so the chooser is held in a member to stay alive while its
        // dialog is open. The panel itself may be gone by the time the user answers, hence the
        // safe pointer in the callback.
        backdropChooser = std::make_unique<juce::FileChooser> ("Choose a backdrop picture", pictureChooserStart(),
                                                               "*.png;*.jpg;*.jpeg;*.gif;*.bmp", true);
        juce::Component::SafePointer<OptionsPanel> safeThis (this);
        backdropChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                      [safeThis] (const juce::FileChooser& chooser)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->backdropPictureChosen (chooser.getResult());
                                      });
    };

    removePictureButton.onClick = [this]
    {
        // The path is emptied before refresh(), because the layout drops the remove button and the
        // fit and dim rows when there is no picture.
        backdropPicturePath = {};
        callIfSet (onBackdropPictureChanged, juce::String());
        refresh();
        repaint();
    };

    fitControl.onChange = [this] (int fit) { callIfSet (onBackdropFitChanged, fit); };
    dimSlider.onValueChange = [this] { callIfSet (onBackdropDimChanged, (float) dimSlider.getValue()); };

    // The "Amount" row follows the switch: lay out before the editor hears of it.
    glowSwitch.onChange = [this] (bool on)
    {
        refresh();
        callIfSet (onGlowEnabledChanged, on);
    };

    glowAmountSlider.onValueChange = [this] { callIfSet (onGlowAmountChanged, (float) glowAmountSlider.getValue()); };

    // The note and button for focus mode appear only while this switch is on, so the page is laid
    // out before the callback runs.
    transparentBackgroundSwitch.onChange = [this] (bool on)
    {
        refresh();
        callIfSet (onTransparentBackgroundChanged, on);
    };

    focusModeButton.setStyle (IconTextButton::field);
    focusModeButton.setIcon (IconTextButton::target);
    focusModeButton.onClick = [this] { callIfSet (onEnterFocusMode); };
}

// Places the rows for the current state from top to bottom. Each optional part is simply not
// placed when its condition fails, and layoutPage then hides its controls. Rectangles that are
// painted by hand have no such help: each branch must clear those of the other style, or old
// swatches would still be drawn and clickable.
void OptionsPanel::layoutInterfacePage (CardBuilder& builder)
{
    // The card's rows are inset 16 px on each side. The width is needed before a row is taken, as
    // it decides the number of columns and so the row's height.
    const auto rowWidth = builder.area.getWidth() - 32;
    const auto columns = swatchColumns (rowWidth);

    builder.beginCard ("Colour");
    placeLabelAndControl (builder.nextRow (rowHeight), modeLabel, labelColumn, modeControl, 150);
    placeLabelAndControl (builder.nextRow (rowHeight), styleLabel, labelColumn, styleControl, 170);

    if (styleControl.getSelectedIndex() == gradientStyle)
    {
        accentSwatchBounds.clear();
        savedSwatchBounds.clear();
        addSwatchBounds = {};

        // One tile more than there are gradients; the last is "New gradient".
        const auto tiles = (int) allGradients().size() + 1;
        const auto rows = (tiles + tileColumns (rowWidth) - 1) / tileColumns (rowWidth);
        // Seven tiles in 3 columns make 3 rows and 3 * 88 - 4 = 260 px. After the 6 px trimmed at
        // the top, 254 px are left: three tiles of 78 and two gaps of 10.
        const auto tileRow = builder.continueRow (rows * tilePitch - 4);
        gradientTileBounds = makeCardGrid (tiles, tileRow.withTrimmedTop (6), tileHeight);

        appearanceHintLabel.setText (gradientHint, juce::dontSendNotification);
        placeComponent (appearanceHintLabel, builder.continueRow (smallTextHeight (gradientHint, rowWidth)));

        if (gradientEditorOpen)
            placeComponent (gradientEditor, builder.continueRow (gradientEditor.layout (rowWidth, false)));
    }
    else
    {
        const auto swatchArea = [] (juce::Rectangle<int> row)
        { return row.withTrimmedLeft (labelColumn).reduced (0, 8); };

        const auto accentRow = builder.nextRow (swatchRowHeight ((int) accentPresets.size() + 1, columns));
        placeComponent (accentLabel, rowLabelBounds (accentRow));
        // The grid holds one cell more than there are presets. That last cell becomes the "+"
        // swatch and is taken out of the list again, so index i in accentSwatchBounds still means
        // preset i. Ten presets give eleven cells, and the eleventh is "+".
        accentSwatchBounds = makeSwatchGrid ((int) accentPresets.size() + 1, swatchArea (accentRow));
        addSwatchBounds = accentSwatchBounds.back();
        accentSwatchBounds.pop_back();

        if (! savedColours.empty())
        {
            const auto savedRow = builder.nextRow (swatchRowHeight ((int) savedColours.size(), columns));
            placeComponent (savedLabel, rowLabelBounds (savedRow));
            savedSwatchBounds = makeSwatchGrid ((int) savedColours.size(), swatchArea (savedRow));
        }
        else
        {
            savedSwatchBounds.clear();
        }

        appearanceHintLabel.setText (solidHint, juce::dontSendNotification);
        placeComponent (appearanceHintLabel, builder.continueRow (18));
        gradientTileBounds.clear();
    }

    const auto backdropRow = builder.nextRow (swatchRowHeight ((int) backdropPresets.size(), columns));
    placeComponent (backdropLabel, rowLabelBounds (backdropRow));
    backdropSwatchBounds = makeSwatchGrid ((int) backdropPresets.size(),
                                           backdropRow.withTrimmedLeft (labelColumn).reduced (0, 8));

    const auto pictureRow = builder.nextRow (rowHeight);
    const auto pictureLabelBounds = rowLabelBounds (pictureRow);
    placeComponent (pictureLabel, pictureLabelBounds);

    // Both buttons move left by half of what the row lacks of 220 px beside the label column.
    const auto buttonShortfall = juce::jmax (0, 220 - (pictureRow.getWidth() - labelColumn));
    // In a row of 300 px, 204 are left beside the label column, 16 short of 220, so both buttons
    // move 8 px left. The 220 px are 110 for choosing, a gap of 6 and 104 for removing.
    const juce::Rectangle<int> chooseBounds (pictureRow.getX() + labelColumn - buttonShortfall / 2,
                                             pictureLabelBounds.getY(), 110, 20);
    placeComponent (choosePictureButton, chooseBounds);

    if (backdropPicturePath.isNotEmpty())
    {
        placeComponent (removePictureButton, chooseBounds.withX (chooseBounds.getX() + 116).withWidth (104));
        placeLabelAndControl (builder.nextRow (rowHeight), fitLabel, labelColumn, fitControl, 240);
        placeLabelAndControl (builder.nextRow (rowHeight), dimLabel, labelColumn, dimSlider, 220);
    }

    builder.endCard();

    builder.beginCard ("Glow");
    takeToggleRow (builder, "Glow", glowText, glowSwitch);

    if (glowSwitch.isOn())
        placeLabelAndControl (builder.nextRow (rowHeight), glowAmountLabel, labelColumn, glowAmountSlider, 220);

    builder.endCard();

    // There are three outcomes: the switch with its text, a sentence saying why it is not offered,
    // or no "Capture" card at all when neither flag is set.
    if (transparentAvailable)
    {
        builder.beginCard ("Capture");
        takeToggleRow (builder, transparentTitle, transparentText, transparentBackgroundSwitch);

        // addRowText returns the free slot beside the note, 110 px wide, and the button goes
        // there.
        if (transparentBackgroundSwitch.isOn())
            placeComponent (focusModeButton, addRowText (builder, focusModeNote, focusModeSlotWidth));

        builder.endCard();
    }
    else if (transparentUnavailableExplained)
    {
        builder.beginCard ("Capture");
        addRowText (builder, VideoPageTexts::cannotRenderTransparentBackground, 0);
        builder.endCard();
    }
}

//==============================================================================
std::vector<SavedGradient> OptionsPanel::allGradients() const
{
    auto list = builtinGradients();
    list.insert (list.end(), savedGradients.begin(), savedGradients.end());
    return list;
}

// Makes a gradient the accent and reports it. The colour is derived from the stops so that code
// using a single accent colour has a fitting one. The page is only repainted here; callers that
// also change the style or the number of tiles call refresh() themselves.
void OptionsPanel::applyGradient (const SavedGradient& gradient)
{
    AccentPaint paint;
    paint.stops = gradient.stops;
    paint.colour = paint.representativeColour();

    accentPaint = paint;
    accentColour = paint.colour;
    // The upper bound keeps the index within the items that styleControl really has; with both
    // added it is 1.
    styleControl.setSelectedIndex (juce::jmin (gradientStyle, styleControl.getNumItems() - 1), false);
    styleControl.repaint();
    callIfSet (onAccentPaintChanged, paint, true);
    repaint();
}

MenuModel OptionsPanel::gradientMenuModel()
{
    MenuModel menu;
    menu.addItem (editItem, "Edit");
    menu.addItem (duplicateItem, "Duplicate");
    menu.addSeparator();
    menu.addItem (deleteItem, "Delete");
    return menu;
}

// Takes an index into savedGradients, not a tile index. The menu answers later, so the callback
// carries a safe pointer and the index instead of a reference to the entry.
void OptionsPanel::showGradientMenu (int savedIndex)
{
    if (savedIndex < 0 || savedIndex >= (int) savedGradients.size())
        return;

    juce::Component::SafePointer<OptionsPanel> safeThis (this);
    showMenuAsync (gradientMenuModel(), content,
                   [safeThis, savedIndex] (int itemId) { onGradientMenuResult (safeThis, savedIndex, itemId); });
}

void OptionsPanel::onGradientMenuResult (juce::Component::SafePointer<OptionsPanel> panel, int savedIndex, int itemId)
{
    // Everything is checked again here, because the panel may have been deleted or the list may
    // have become shorter while the menu was open.
    if (panel == nullptr || itemId <= 0 || savedIndex < 0 || savedIndex >= (int) panel->savedGradients.size())
        return;

    auto& list = panel->savedGradients;

    switch (itemId)
    {
        case editItem:
            panel->gradientEditor.open (&list[(size_t) savedIndex]);
            panel->gradientEditorOpen = true;
            break;

        case duplicateItem:
        {
            // The copy gets an id of its own; with the old one, saving it in the gradient editor
            // would overwrite the original. A gradient called "Dusk" becomes "Dusk copy" at the
            // end of the list.
            auto copy = list[(size_t) savedIndex];
            copy.id = newGradientId();
            copy.name += " copy";
            list.push_back (copy);
            panel->notifySavedGradients();
            break;
        }

        case deleteItem:
            // Only the list entry goes. The accent in use keeps its own stops, so deleting the
            // selected gradient does not change the colours.
            list.erase (list.begin() + savedIndex);
            panel->notifySavedGradients();
            break;

        default:
            return;
    }

    // The editor's handler may have deleted the panel.
    if (panel != nullptr)
        panel->refresh();
}

void OptionsPanel::notifySavedGradients()
{
    callIfSet (onSavedGradientsChanged, savedGradients);
}

//==============================================================================
juce::File OptionsPanel::pictureChooserStart() const
{
    const auto path = getImageBrowsePath();

    if (juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);
        const auto folder = file.isDirectory() ? file : file.getParentDirectory();

        if (folder.isDirectory())
            return folder;
    }

    return juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
}

void OptionsPanel::backdropPictureChosen (const juce::File& file)
{
    // Cancelled: nothing changes.
    if (file == juce::File())
        return;

    // A non-empty text is the reason for refusing the file. It goes to the log, and the previous
    // picture stays in use.
    if (const auto refusal = backdroppicture::pictureRefusal (file); refusal.isNotEmpty())
    {
        logLine ("Options: backdrop picture not used (" + file.getFullPathName() + "): " + refusal);
        return;
    }

    backdropPicturePath = file.getFullPathName();
    callIfSet (onBackdropPictureChanged, backdropPicturePath);
    refresh();
    repaint();
}

// Setter and getter take the same lock, so one thread can read the path while another replaces it.
// The getter returns its own copy, made while the lock is held.
void OptionsPanel::setImageBrowsePath (const juce::String& path)
{
    const juce::ScopedLock sl (imageBrowseLock);
    imageBrowsePath = path;
}

juce::String OptionsPanel::getImageBrowsePath() const
{
    const juce::ScopedLock sl (imageBrowseLock);
    return imageBrowsePath;
}

//==============================================================================
void OptionsPanel::setTheme (int mode, juce::uint32 accent, const AccentPaint& paint)
{
    modeControl.setSelectedIndex (juce::jlimit (0, modeControl.getNumItems() - 1, mode), false);
    accentPaint = paint;
    // Kept to find out below whether the style flips, since only then do other rows appear.
    const auto styleBefore = styleControl.getSelectedIndex();
    styleControl.setSelectedIndex (paint.stops.size() >= 2 ? gradientStyle : solidStyle, false);
    accentColour = accent;

    // The gradient editor has a row only in the gradient style, so it must not count as open when
    // that style is left.
    if (styleControl.getSelectedIndex() == solidStyle)
        gradientEditorOpen = false;

    // The stop count is tested first, so a gradient's accent colour is never put among the saved
    // colours.
    const auto remembered = paint.stops.size() < 2 && rememberSavedColour (savedColours, accent, accentPresets);

    if (remembered)
        callIfSet (onSavedColoursChanged, savedColours);

    if (remembered || styleBefore != styleControl.getSelectedIndex())
        refresh();

    repaint();
}

// Replaces the list and cuts it to the permitted number before the layout counts its swatches. The
// saved-colours callback is not called, since the list came from outside.
void OptionsPanel::setSavedColours (std::vector<juce::uint32> colours)
{
    savedColours = std::move (colours);
    capSavedColours (savedColours);
    refresh();
    repaint();
}

void OptionsPanel::setSavedGradients (std::vector<SavedGradient> gradients)
{
    savedGradients = std::move (gradients);
    refresh();
    repaint();
}

void OptionsPanel::setBackdropColour (juce::uint32 argb)
{
    // -1 equals no swatch index, so a colour that is not among the presets leaves every backdrop
    // swatch unselected.
    backdropColourIndex = -1;

    for (size_t i = 0; i < backdropPresets.size(); ++i)
        if (backdropPresets[i] == argb)
            backdropColourIndex = (int) i;

    repaint();
}

void OptionsPanel::setBackdrop (const juce::String& picturePath, int fit, float dim)
{
    backdropPicturePath = picturePath;
    fitControl.setSelectedIndex (juce::jlimit (0, juce::jmin (3, fitControl.getNumItems() - 1), fit), false);
    // NaN would pass through jlimit unchanged, as its comparisons are all false, so a value that
    // is not finite becomes 0. A dim of 1.5 becomes 0.8. No notification is sent, which keeps the
    // value from going straight back out through onBackdropDimChanged.
    dimSlider.setValue (std::isfinite (dim) ? juce::jlimit (0.0f, maxDim, dim) : 0.0f, juce::dontSendNotification);
    refresh();
    repaint();
}

void OptionsPanel::setTransparentBackground (bool on, bool available, bool explainUnavailable)
{
    // Must be worked out before the members and the switch take the new values; afterwards nothing
    // would differ.
    const auto rowsChanged = available != transparentAvailable || explainUnavailable != transparentUnavailableExplained
                          || on != transparentBackgroundSwitch.isOn();

    transparentAvailable = available;
    transparentUnavailableExplained = explainUnavailable;
    transparentBackgroundSwitch.setOn (on, false);

    // The focus-mode row follows the switch, so a changed state relays the page out as well.
    if (rowsChanged)
        refresh();

    // The video page's alpha note depends on whether the window can be, and is, transparent.
    updateRecordingEstimate();
}

void OptionsPanel::setGlow (bool on, float amount)
{
    // Compared before the switch is set. Only the on state adds or removes a row; a new amount
    // just moves the slider.
    const auto changed = on != glowSwitch.isOn();
    glowSwitch.setOn (on, false);
    glowAmountSlider.setValue (amount, juce::dontSendNotification);

    if (changed)
        refresh();
}

//==============================================================================
void OptionsPanel::paintInterfacePage (juce::Graphics& g)
{
    const auto gradients = allGradients();

    for (size_t i = 0; i < gradientTileBounds.size(); ++i)
    {
        const auto& t = gradientTileBounds[i];
        const auto preview = drawPreviewTileWell (g, t);

        // The tile after the last gradient has no entry in the list and is drawn as the "New
        // gradient" tile with a plus sign.
        if (i < gradients.size())
        {
            const auto& gradient = gradients[i];
            AccentPaint paint;
            paint.stops = gradient.stops;

            fillStopsStrip (g, gradient.stops, preview);

            const auto selected = sameStops (accentPaint.stops, gradient.stops);
            const auto marker = juce::Colour (paint.representativeColour());
            drawPreviewTileCaption (g, t, gradient.name, selected, marker);

            if (selected)
                drawSwatchSelection (g, t.toFloat(), 8.0f, marker);
        }
        else
        {
            const auto centre = preview.toFloat().getCentre();
            g.setColour (ThemePalette::textMuted);
            g.drawLine (centre.x - 7.0f, centre.y, centre.x + 7.0f, centre.y, 1.6f);
            g.drawLine (centre.x, centre.y - 7.0f, centre.x, centre.y + 7.0f, 1.6f);
            g.setColour (ThemePalette::iconMuted);
            g.setFont (uiFont (12.0f, 400));
            g.drawText ("New gradient", juce::Rectangle<int> (preview.getX(), t.getBottom() - 24, preview.getWidth(), 24),
                        juce::Justification::centredLeft, true);
        }
    }

    for (size_t i = 0; i < accentSwatchBounds.size() && i < accentPresets.size(); ++i)
        drawSwatch (g, accentSwatchBounds[i].toFloat(), accentPresets[i], accentPresets[i] == accentColour,
                    accentPresets[i] == 0xFFFFFFFFu, 6.0f);

    for (size_t i = 0; i < savedSwatchBounds.size() && i < savedColours.size(); ++i)
        drawSwatch (g, savedSwatchBounds[i].toFloat(), savedColours[i], savedColours[i] == accentColour,
                    savedColours[i] == 0xFFFFFFFFu, 6.0f);

    if (! addSwatchBounds.isEmpty())
    {
        const auto bounds = addSwatchBounds.toFloat();
        juce::Path outline;
        // Half a pixel inwards puts the 1 px line fully inside the swatch instead of across its
        // edge.
        outline.addRoundedRectangle (bounds.reduced (0.5f), 6.0f);
        juce::Path dashed;
        const float dashes[] { 3.0f, 3.0f };
        // createDashedStroke yields the shapes of the dashes themselves, so the result is filled,
        // not stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (ThemePalette::scrollbarThumb.withMultipliedAlpha (0.6f));
        g.fillPath (dashed);

        const auto centre = bounds.getCentre();
        g.setColour (ThemePalette::textMuted);
        g.drawLine (centre.x - 5.0f, centre.y, centre.x + 5.0f, centre.y, 1.4f);
        g.drawLine (centre.x, centre.y - 5.0f, centre.x, centre.y + 5.0f, 1.4f);
    }

    for (size_t i = 0; i < backdropSwatchBounds.size() && i < backdropPresets.size(); ++i)
    {
        const auto& b = backdropSwatchBounds[i];
        // Entry 0 is resolved at paint time, so this swatch follows a change of theme.
        const auto colour = backdropPresets[i] == 0 ? ThemePalette::canvasBackground.getARGB() : backdropPresets[i];
        drawSwatch (g, b.toFloat(), colour, (int) i == backdropColourIndex, true, 6.0f);

        if (backdropPresets[i] == 0)
        {
            g.setColour (withAlpha (ThemePalette::scrollbarThumb, 0xB2));
            g.drawLine ((float) b.getX() + 5.0f, (float) b.getBottom() - 5.0f, (float) b.getRight() - 5.0f,
                        (float) b.getY() + 5.0f, 1.0f);
        }
    }
}

// Returns true when the click landed on a tile or swatch, even if nothing came of it, as with a
// right-click on a built-in gradient. Rectangles of the style not on show are empty, so their
// tests fail without asking for the style.
bool OptionsPanel::handleInterfaceClick (juce::Point<int> position, bool rightButton)
{
    if (! gradientTileBounds.empty())
    {
        if (const auto tile = hitIndex (gradientTileBounds, position); tile >= 0)
        {
            // A local copy, so the gradient handed to applyGradient stays valid even if a callback
            // changes the saved list.
            const auto gradients = allGradients();
            const auto builtins = (int) builtinGradients().size();

            if (tile >= (int) gradients.size())
            {
                gradientEditor.open (nullptr);
                gradientEditorOpen = true;
                refresh();
            }
            else if (rightButton)
            {
                if (tile >= builtins)
                    showGradientMenu (tile - builtins);
            }
            else
            {
                applyGradient (gradients[(size_t) tile]);
            }

            return true;
        }
    }

    const auto accentChosen = [this]
    {
        repaint();
        callIfSet (onAccentColourChanged, accentColour);
    };

    if (const auto preset = hitIndex (accentSwatchBounds, position); preset >= 0 && preset < (int) accentPresets.size())
    {
        accentColour = accentPresets[(size_t) preset];
        accentChosen();
        return true;
    }

    if (! addSwatchBounds.isEmpty() && addSwatchBounds.contains (position))
    {
        openColourSelector();
        return true;
    }

    if (const auto saved = hitIndex (savedSwatchBounds, position); saved >= 0 && saved < (int) savedColours.size())
    {
        if (rightButton)
        {
            juce::Component::SafePointer<OptionsPanel> safeThis (this);
            MenuModel menu;
            menu.addItem (1, "Remove from saved");
            // The menu answers after this method has returned, so it carries the swatch index and
            // a safe pointer to the panel.
            showMenuAsync (menu, content, [safeThis, saved] (int result) { removeSavedColour (safeThis, result, saved); });
        }
        else
        {
            accentColour = savedColours[(size_t) saved];
            accentChosen();
        }

        return true;
    }

    if (const auto backdrop = hitIndex (backdropSwatchBounds, position); backdrop >= 0 && backdrop < (int) backdropPresets.size())
    {
        backdropColourIndex = backdrop;
        repaint();
        callIfSet (onBackdropColourChanged, backdropPresets[(size_t) backdrop]);
        return true;
    }

    return false;
}
