/*
 * Stores and restores canvas layouts: the working layout, the named presets, and small files that
 * hold the active and default preset names and two flags. Paths come from fileInLayoutFolder or
 * presetFile, which return File() when there is no usable folder, and text is written through
 * writeLayoutFile. Loading reads a file up to a size cap, parses it as XML and only then touches
 * the canvas through readLayout. At startup openStartupLayout ties this together: it seeds the
 * factory presets, then tries the working layout, the default preset and the built-in widgets in
 * that order.
 */
#include "canvas/FactoryLayouts.h"
#include "canvas/WidgetCanvas.h"

#include "log/Log.h"
#include "platform/DesktopTrash.h"
#include "platform/FolderNames.h"
#include "platform/OwnFile.h"
#include "platform/TextFileReplace.h"
#include "platform/XmlText.h"

namespace
{
// One folder for the whole process, created on first use. While it equals File(), getLayoutFolder
// falls back to the user's application data directory.
juce::File& layoutFolderOverride()
{
    static juce::File folder;
    return folder;
}

/** The folder, created when missing; File() when it can't be, logged once per run. */
juce::File ensureFolder (const juce::File& folder)
{
    static bool reported = false;

    if (folder.isDirectory() || folder.createDirectory().wasOk())
        return folder;

    // std::exchange sets the flag and returns its old value, so only the first failure logs. The
    // flag is shared by the layout folder and the presets folder.
    if (! std::exchange (reported, true))
        logLine ("Layouts: could not create the folder " + folder.getFullPathName()
                 + "; layouts and presets are not saved.");

    return {};
}

juce::File fileInLayoutFolder (const char* name)
{
    const auto folder = ensureFolder (WidgetCanvas::getLayoutFolder());
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

/** Every layout file goes through here: one log line for the first failure, and again only after
    a write has succeeded since. */
bool writeLayoutFile (const juce::File& file, const juce::String& text)
{
    static bool failureReported = false;

    if (platform::replaceFileWithText (file, text))
    {
        failureReported = false;
        return true;
    }

    if (! std::exchange (failureReported, true))
        logLine ("Layouts: could not write " + (file == juce::File() ? juce::String ("a layout file") : file.getFullPathName())
                 + "; it keeps its previous content.");

    return false;
}

// True means that the file is gone, so a file that never existed counts as success. File() is a
// failure because the folder was not available, and a directory of that name is left alone.
bool deleteLayoutFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    if (! file.exists())
        return true;

    if (file.isDirectory())
        return false;

    if (file.deleteFile())
        return true;

    logLine ("Layouts: could not delete " + file.getFullPathName() + ".");
    return false;
}

/** A preset the user deletes goes to the desktop's trash, from where it can be brought back. */
bool trashLayoutFile (const juce::File& file)
{
    if (! file.exists())
        return true;

    const auto result = DesktopTrash::moveToTrash (file);

    if (result.moved)
    {
        logLine ("Layouts: moved " + file.getFullPathName() + " to the trash (" + result.trashedFile.getFullPathName() + ").");
        return true;
    }

    logLine ("Layouts: could not move " + file.getFullPathName() + " to the trash: " + result.error + ".");
    return false;
}

/** wasRead: the file was a regular file within the cap and was read, so a null result means
    its text is not a layout (anything else is logged by the read). */
std::unique_ptr<juce::XmlElement> parseLayoutFile (const juce::File& file, bool& wasRead)
{
    juce::MemoryBlock data;
    wasRead = platform::readOwnFile (file, WidgetCanvas::maxLayoutFileBytes, data);

    if (! wasRead)
        return {};

    return platform::parseXmlText (data.getData(), data.getSize());
}

juce::String readNameFile (const juce::File& file)
{
    // A preset's name, so a line at most.
    constexpr std::int64_t maxNameFileBytes = 4096;
    juce::String text;
    platform::readOwnTextFile (file, maxNameFileBytes, text);
    return text.trim();
}

// A blank name is stored as no file at all, so passing an empty string is the way to clear the
// active or default preset.
bool writeNameFile (const juce::File& file, const juce::String& name)
{
    const auto trimmed = name.trim();
    return trimmed.isNotEmpty() ? writeLayoutFile (file, trimmed) : deleteLayoutFile (file);
}
} // namespace

//==============================================================================
void WidgetCanvas::setLayoutFolder (const juce::File& folder)
{
    // The folder is looked up again for each path, so a change takes effect with the next call.
    // Setting File() brings back the default folder.
    layoutFolderOverride() = folder;
}

juce::File WidgetCanvas::getLayoutFolder()
{
    if (layoutFolderOverride() != juce::File())
        return layoutFolderOverride();

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonefold");
}

// Asking for any of these paths creates the layout folder if it is missing, and gives File() if
// that fails.
juce::File WidgetCanvas::layoutFilePath()            { return fileInLayoutFolder ("layout.xml"); }
juce::File WidgetCanvas::activePresetFilePath()      { return fileInLayoutFolder ("active-preset.txt"); }
juce::File WidgetCanvas::defaultPresetFilePath()     { return fileInLayoutFolder ("default-preset.txt"); }
juce::File WidgetCanvas::factorySeededFilePath()     { return fileInLayoutFolder (".factory-seeded-v2"); }
juce::File WidgetCanvas::activePresetDirtyFilePath() { return fileInLayoutFolder ("active-preset-dirty"); }

juce::File WidgetCanvas::presetsFolder()
{
    const auto folder = ensureFolder (getLayoutFolder());
    return folder == juce::File() ? juce::File() : ensureFolder (folder.getChildFile ("presets"));
}

juce::File WidgetCanvas::presetFile (const juce::String& name)
{
    // The second trim is needed because removing illegal characters can expose a space: "/ Mix"
    // becomes " Mix" and then "Mix". Names that differ only in such characters share one file.
    const auto legal = juce::File::createLegalFileName (name.trim()).trim();

    if (legal.isEmpty())
        return {};

    const auto folder = presetsFolder();

    if (folder == juce::File())
        return {};

    const auto file = folder.getChildFile (legal + ".xml");

    // The name may not lead anywhere but directly into the presets folder.
    if (! file.isAChildOf (folder) || file.getParentDirectory() != folder)
        return {};

    return file;
}

//==============================================================================
bool WidgetCanvas::saveWorkingLayout()
{
    // A layout being read is half applied: its caller saves once the read is done.
    if (readingLayout)
        return false;

    const auto written = writeLayoutFile (layoutFilePath(), layoutText (*writeLayout (true)));
    // Made with writeLayout (false), unlike the text in the file, and in the same way as in
    // loadWorkingLayout, so snapshots from both places can be compared.
    savedSnapshot = layoutText (*writeLayout (false));
    return written;
}

bool WidgetCanvas::loadWorkingLayout()
{
    const auto file = layoutFilePath();

    if (file == juce::File() || ! file.exists())
        return false;

    // The working layout is saved after every edit: a file that is there but cannot be read is
    // kept aside rather than taken for none and overwritten.
    juce::MemoryBlock data;
    const auto wasRead = platform::readOwnFileKeepingAside (file, WidgetCanvas::maxLayoutFileBytes, data, "Layouts")
                         == platform::OwnFileRead::read;
    // Null both when the file was not read and when its text did not parse; wasRead tells the two
    // apart below.
    const auto element = wasRead ? platform::parseXmlText (data.getData(), data.getSize()) : nullptr;

    if (element == nullptr)
    {
        // Kept for the user rather than overwritten by the next save.
        if (wasRead && file.getSize() > 0)
        {
            const auto aside = file.getSiblingFile ("layout.xml.bad");
            // Makes room for the new copy, so at most one unreadable layout is kept: the latest.
            // An empty file doesn't get here, as it holds nothing worth keeping.
            aside.deleteFile();

            if (file.moveFileTo (aside))
                logLine ("Layouts: layout.xml could not be read; kept it as " + aside.getFullPathName() + ".");
            else
                logLine ("Layouts: layout.xml could not be read, nor kept aside.");
        }

        return false;
    }

    // Reached only once the XML has parsed, so a failed load leaves both the canvas and the undo
    // history as they were.
    clearUndoHistory();
    readLayout (*element, true);
    savedSnapshot = layoutText (*writeLayout (false));
    // A layout that was read but has no frames reports false, which makes openStartupLayout go on
    // to the default preset.
    return ! frames.empty();
}

bool WidgetCanvas::presetExists (const juce::String& name)
{
    const auto file = presetFile (name);
    return file != juce::File() && file.existsAsFile();
}

juce::StringArray WidgetCanvas::listPresets()
{
    juce::StringArray names;
    const auto folder = presetsFolder();

    if (folder == juce::File())
        return names;

    // Drops the four characters of ".xml", so "Mix.xml" is listed as "Mix".
    for (const auto& fileName : platform::fileNamesIn (folder, ".xml"))
        names.add (fileName.dropLastCharacters (4));

    // The argument makes the sort ignore case.
    names.sort (true);
    return names;
}

bool WidgetCanvas::loadPreset (const juce::String& name)
{
    const auto file = presetFile (name);

    if (file == juce::File() || ! file.exists())
        return false;

    auto wasRead = false;
    const auto element = parseLayoutFile (file, wasRead);

    if (element == nullptr)
    {
        if (wasRead)
            logLine ("Layouts: the preset " + file.getFullPathName() + " could not be read.");
        return false;
    }

    // The selection holds plain pointers to frames, so it is emptied before readLayout puts other
    // content on the canvas.
    if (! getSelection().empty())
    {
        selection.clear();
        syncSelection();
    }

    clearUndoHistory();
    readLayout (*element, true);
    // Must follow readLayout, since saving does nothing while a layout is being read. The preset
    // thus becomes the working layout, which the next start opens first.
    saveWorkingLayout();
    return true;
}

// Replaces a preset that already has this name without asking; a caller that wants to warn can use
// presetExists first.
bool WidgetCanvas::writePreset (const juce::String& name)
{
    const auto file = presetFile (name);

    if (file == juce::File())
        return false;

    return writeLayoutFile (file, layoutText (*writeLayout (true)));
}

bool WidgetCanvas::deletePreset (const juce::String& name)
{
    const auto file = presetFile (name);

    // The file goes first: if it can't be moved to the trash, the preset still exists and the
    // stored names go on pointing to it.
    if (file == juce::File() || ! trashLayoutFile (file))
        return false;

    const auto trimmed = name.trim();
    // Each write stands to the left of && so that it runs even when an earlier one failed; ok only
    // collects the results.
    auto ok = true;

    if (readDefaultPresetName() == trimmed)
        ok = writeDefaultPresetName ({}) && ok;

    if (readActivePresetName() == trimmed)
        ok = writeActivePresetName ({}) && ok;

    return ok;
}

// Takes over a preset's appearance without its widgets. The look attributes are laid over a
// description of the current canvas, which goes to onReadLayoutExtras; readLayout is not called.
void WidgetCanvas::applyPresetLook (const juce::String& name)
{
    if (name.isEmpty() || onReadLayoutExtras == nullptr)
        return;

    const auto file = presetFile (name);

    if (file == juce::File() || ! file.exists())
        return;

    auto wasRead = false;
    const auto preset = parseLayoutFile (file, wasRead);

    if (preset == nullptr)
    {
        if (wasRead)
            logLine ("Layouts: the preset " + file.getFullPathName() + " could not be read.");
        return;
    }

    auto current = writeLayout (false);

    // An attribute that the preset lacks keeps its current value, so a preset that stores only
    // some of them changes only those.
    for (const auto* key : { "themeMode", "accentColour", "accentPaint", "canvasBgColour", "canvasTransparent",
                             "canvasBgImage", "canvasBgFit", "canvasBgDim", "noteFont", "uiSize",
                             "canvasGutter", "vizColorMap" })
        if (preset->hasAttribute (key))
            current->setAttribute (key, preset->getStringAttribute (key));

    // Audio settings are no part of the look, so the callback gets none. The child is looked up
    // again each round because removeChildElement, called with true, also deletes it.
    for (auto* audio = current->getChildByName ("Audio"); audio != nullptr; audio = current->getChildByName ("Audio"))
        current->removeChildElement (audio, true);

    onReadLayoutExtras (*current);
}

//==============================================================================
juce::String WidgetCanvas::readActivePresetName()                 { return readNameFile (activePresetFilePath()); }
bool WidgetCanvas::writeActivePresetName (const juce::String& n)  { return writeNameFile (activePresetFilePath(), n); }
juce::String WidgetCanvas::readDefaultPresetName()                { return readNameFile (defaultPresetFilePath()); }
bool WidgetCanvas::writeDefaultPresetName (const juce::String& n) { return writeNameFile (defaultPresetFilePath(), n); }

// The flag is the existence of the file; its content is not read. It therefore outlasts a restart.
bool WidgetCanvas::isActivePresetDirty()
{
    return activePresetDirtyFilePath().existsAsFile();
}

bool WidgetCanvas::setActivePresetDirty (bool dirty)
{
    const auto file = activePresetDirtyFilePath();
    // Clearing a flag that is not set succeeds, because deleteLayoutFile accepts a missing file.
    return dirty ? writeLayoutFile (file, "1") : deleteLayoutFile (file);
}

//==============================================================================
bool WidgetCanvas::seedFactoryPresets()
{
    // Once this marker exists nothing is seeded again, so a factory preset that the user has
    // deleted doesn't come back.
    const auto marker = factorySeededFilePath();

    if (marker.existsAsFile())
        return true;

    auto complete = marker != juce::File();

    for (const auto& layout : FactoryLayouts::all())
    {
        if (presetExists (layout.name))
            continue; // a preset of the user's with that name is never overwritten

        auto element = FactoryLayouts::presetElement (layout);

        // One failure doesn't stop the loop. The remaining presets are still tried, and those
        // stored now are skipped by presetExists on the next attempt.
        if (element == nullptr || ! writeLayoutFile (presetFile (layout.name), layoutText (*element)))
            complete = false;
    }

    // Only fills a gap: a default preset that is already chosen stays. The write stands before &&
    // so that it runs even after a failure above.
    if (readDefaultPresetName().isEmpty())
        complete = writeDefaultPresetName (FactoryLayouts::defaultPresetName) && complete;

    // The marker is written last and only when everything was stored, which is what makes an
    // incomplete run start over next time.
    if (complete && writeLayoutFile (marker, "1"))
        return true;

    logLine ("Layouts: the factory layouts could not all be stored; trying again at the next start.");
    return false;
}

void WidgetCanvas::addDefaultWidgets()
{
    // Undo can't lead back to the canvas from before the defaults.
    clearUndoHistory();
    clearAll();

    for (const auto& w : FactoryLayouts::defaultWidgets())
        addWidget (w.type, w.gx, w.gy, w.gw, w.gh, {});

    layoutFrames();
}

void WidgetCanvas::openStartupLayout()
{
    // Comes first because it may store the default preset and its name, which the fallback below
    // reads. Its result is not needed: if seeding fails, the later steps still end in a filled
    // canvas through addDefaultWidgets.
    seedFactoryPresets();

    if (loadWorkingLayout())
        return;

    const auto name = readDefaultPresetName();

    if (name.isNotEmpty() && presetExists (name) && loadPreset (name))
        return;

    addDefaultWidgets();
}
