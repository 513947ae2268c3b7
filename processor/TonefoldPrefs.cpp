/*
 * Turns the user's preferences into one XML document and back. load() takes the file's bytes,
 * parses them and passes a root with the expected tag to readFrom(), which lays what it finds over
 * the current values; save() writes the whole of toXml(). The attribute names in toXml() and
 * readFrom() must agree, and a new field also needs its line in the hand-written assignment
 * operator. The MIDI input lists keep both identifier and name, so that an input can still be
 * matched when its identifier has changed.
 */
#include "processor/TonefoldPrefs.h"

#include "instruments/MidiInputDevices.h"

#include "ui/AccentPaint.h"

#include "log/Log.h"
#include "platform/OwnFile.h"
#include "platform/XmlText.h"
#include "processor/SettingValueForms.h"

#include <cstdlib>

namespace
{
// Written by toXml() and demanded by load(): with a different tag here, existing files would count
// as foreign and be moved aside.
constexpr auto rootTag = "TonefoldPrefs";

// A deep copy, so that two preference objects never own the same element; null stays null.
std::unique_ptr<juce::XmlElement> copyOf (const std::unique_ptr<juce::XmlElement>& e)
{
    return e != nullptr ? std::make_unique<juce::XmlElement> (*e) : nullptr;
}

void writeInputList (juce::XmlElement& root, const char* tag, const juce::Array<juce::MidiDeviceInfo>& list)
{
    // No element is written for an empty list, and readInputList leaves its list alone when the
    // element is absent.
    if (list.isEmpty())
        return;

    auto* element = root.createNewChildElement (tag);

    for (auto& input : list)
    {
        auto* child = element->createNewChildElement ("input");
        child->setAttribute ("id", input.identifier);
        child->setAttribute ("name", input.name);
    }
}

/** "x y w h", or nothing for an empty rectangle. */
juce::String boundsText (juce::Rectangle<int> bounds)
{
    // toXml() still writes the attribute, with empty text, which boundsFromText turns back into an
    // empty rectangle.
    if (bounds.isEmpty())
        return {};

    return juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " " + juce::String (bounds.getWidth())
         + " " + juce::String (bounds.getHeight());
}

/** The rectangle of boundsText; empty unless the text holds exactly four integers and a size
    that is not empty. */
juce::Rectangle<int> boundsFromText (const juce::String& text)
{
    auto parts = juce::StringArray::fromTokens (text, " ", {});
    // Repeated spaces would otherwise count as extra parts: "10  20 800 600" still gives four.
    parts.removeEmptyStrings();

    if (parts.size() != 4)
        return {};

    int values[4] {};

    for (int i = 0; i < 4; ++i)
    {
        const auto& part = parts[i];
        // The sign is taken off for the digit test only, so "-1200" passes while "-", "+5", "1.5"
        // and "12px" do not; the value itself comes from the whole part.
        const auto digits = part.startsWithChar ('-') ? part.substring (1) : part;
        const auto value = settingforms::intFromText (part);

        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || ! value.has_value())
            return {};

        values[i] = *value;
    }

    // A window bigger than any screen is no window the user left.
    constexpr int largestSide = 100000;

    // Positions may be negative, as on a screen to the left of the main one: "-1200 40 800 600" is
    // accepted, while "0 0 0 600" has no width and gives an empty rectangle.
    if (values[2] <= 0 || values[3] <= 0 || values[2] > largestSide || values[3] > largestSide
        || std::abs (values[0]) > largestSide || std::abs (values[1]) > largestSide)
        return {};

    return { values[0], values[1], values[2], values[3] };
}

void readInputList (const juce::XmlElement& root, const char* tag, juce::Array<juce::MidiDeviceInfo>& list)
{
    auto* element = root.getChildByName (tag);

    if (element == nullptr)
        return;

    // Cleared only once the element is found, so an element without inputs empties the list while
    // a missing one keeps it.
    list.clear();

    for (auto* child : element->getChildWithTagNameIterator ("input"))
    {
        juce::MidiDeviceInfo info (child->getStringAttribute ("name"), child->getStringAttribute ("id"));

        // An entry with neither text could match no input, since the look-ups compare only texts
        // that are not empty.
        if (info.identifier.isEmpty() && info.name.isEmpty())
            continue;

        // Equality covers name and identifier together, so two devices of the same name but
        // different identifiers are both kept.
        if (! list.contains (info))
            list.add (info);
    }
}
} // namespace

// Defined here, not in the header, because destroying the gradients vector needs the full
// SavedGradient type, which the header only declares.
TonefoldPrefs::TonefoldPrefs() = default;
TonefoldPrefs::~TonefoldPrefs() = default;

TonefoldPrefs::TonefoldPrefs (const TonefoldPrefs& other)
{
    *this = other;
}

// Written out because widgetDefaults is a unique_ptr and cannot be copied by a generated operator.
// The copy constructor comes through here too, so a field left out would silently keep its default
// in every copy.
TonefoldPrefs& TonefoldPrefs::operator= (const TonefoldPrefs& other)
{
    if (this == &other)
        return *this;

    savedAccents = other.savedAccents;
    glowEnabled = other.glowEnabled;
    glowAmount = other.glowAmount;
    globalFont = other.globalFont;
    audioOutputDevicePin = other.audioOutputDevicePin;
    audioOutputDeviceType = other.audioOutputDeviceType;
    audioOutputRate = other.audioOutputRate;
    audioOutputBuffer = other.audioOutputBuffer;
    noteNames = other.noteNames;
    holdLastChord = other.holdLastChord;
    editSnap = other.editSnap;
    editGridPx = other.editGridPx;
    holdLabelOnly = other.holdLabelOnly;
    holdFadeHeld = other.holdFadeHeld;
    keepBassNote = other.keepBassNote;
    recordFormat = other.recordFormat;
    midiBrowsePath = other.midiBrowsePath;
    imageBrowsePath = other.imageBrowsePath;
    ffmpegPath = other.ffmpegPath;
    optionsWindowBounds = other.optionsWindowBounds;
    adoptAudioOutputPin = other.adoptAudioOutputPin;
    silentMidiInputs = other.silentMidiInputs;
    disabledMidiInputs = other.disabledMidiInputs;
    widgetDefaults = copyOf (other.widgetDefaults);
    chordDefinitions = other.chordDefinitions;
    gradients = other.gradients;
    // Carried along so that a copy does not log again a write failure that was already reported.
    lastWriteFailed = other.lastWriteFailed;
    return *this;
}

void TonefoldPrefs::setWidgetDefaults (const juce::String& typeId, const juce::XmlElement& settings)
{
    putWidgetDefaults (widgetDefaults, typeId, settings);
}

void TonefoldPrefs::putWidgetDefaults (std::unique_ptr<juce::XmlElement>& defaults, const juce::String& typeId,
                                       const juce::XmlElement& settings)
{
    // Refused before the element is created, so an id such as "my widget", with its space, leaves
    // a null defaults pointer null.
    if (typeId.isEmpty() || ! juce::XmlElement::isValidXmlName (typeId))
        return;

    if (defaults == nullptr)
        defaults = std::make_unique<juce::XmlElement> ("WidgetDefaults");

    // Compared by hand: the framework's tag look-up asserts on a match that differs only in case.
    for (auto* child = defaults->getFirstChildElement(); child != nullptr;)
    {
        // Fetched before the removal, which deletes the child and its link to the next one.
        auto* next = child->getNextElement();

        if (child->getTagName().equalsIgnoreCase (typeId))
            defaults->removeChildElement (child, true);

        child = next;
    }

    // The settings must not be a child of defaults with this tag: the loop above has already
    // deleted such a child.
    auto copy = std::make_unique<juce::XmlElement> (settings);
    copy->setTagName (typeId);
    // The parent element takes ownership, hence the release.
    defaults->addChildElement (copy.release());
}

std::unique_ptr<juce::XmlElement> TonefoldPrefs::toXml() const
{
    using namespace settingforms;
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    root->setAttribute ("savedAccents", savedAccentsText (savedAccents));
    root->setAttribute ("glowEnabled", flagText (glowEnabled));
    root->setAttribute ("glowAmount", numberText (glowAmount));
    root->setAttribute ("globalFont", globalFont);
    // Written even when empty, because readFrom() tests for its presence: a document made here
    // never sets adoptAudioOutputPin.
    root->setAttribute ("audioOutputDevicePin", audioOutputDevicePin);
    root->setAttribute ("audioOutputDeviceType", audioOutputDeviceType);
    root->setAttribute ("audioOutputRate", numberText (audioOutputRate));
    root->setAttribute ("audioOutputBuffer", audioOutputBuffer);
    root->setAttribute ("noteNames", noteNames);
    root->setAttribute ("holdLastChord", flagText (holdLastChord));
    root->setAttribute ("editSnap", flagText (editSnap));
    root->setAttribute ("editGridPx", editGridPx);
    root->setAttribute ("holdLabelOnly", flagText (holdLabelOnly));
    root->setAttribute ("holdFadeHeld", flagText (holdFadeHeld));
    root->setAttribute ("keepBassNote", flagText (keepBassNote));
    root->setAttribute ("recordFormat", recordFormat);
    root->setAttribute ("midiBrowsePath", midiBrowsePath);
    root->setAttribute ("imageBrowsePath", imageBrowsePath);
    root->setAttribute ("ffmpegPath", ffmpegPath);
    root->setAttribute ("optionsWindowBounds", boundsText (optionsWindowBounds));

    writeInputList (*root, "silentMidiInputs", silentMidiInputs);
    writeInputList (*root, "disabledMidiInputs", disabledMidiInputs);

    // The root deletes its children, so it gets a copy and this object keeps its own element.
    if (widgetDefaults != nullptr)
        root->addChildElement (new juce::XmlElement (*widgetDefaults));

    if (! chordDefinitions.empty())
        root->addChildElement (writeChordDefinitions (chordDefinitions).release());

    if (! gradients.empty())
        root->addChildElement (writeSavedGradients (gradients).release());

    return root;
}

void TonefoldPrefs::readFrom (const juce::XmlElement& root)
{
    using namespace settingforms;

    // Guarded by hand because the parser takes no fallback value, unlike the read helpers below,
    // which are given the current value.
    if (root.hasAttribute ("savedAccents"))
        savedAccents = parseSavedAccents (root.getStringAttribute ("savedAccents"));

    glowEnabled = readFlag (root, "glowEnabled", glowEnabled);
    // The limits act on the result, whether read or kept: 2.5 becomes 2.0.
    glowAmount = (float) juce::jlimit (0.0, 2.0, readNumber (root, "glowAmount", glowAmount));
    globalFont = readText (root, "globalFont", globalFont);
    noteNames = juce::jlimit (0, 2, readInt (root, "noteNames", noteNames));
    holdLastChord = readFlag (root, "holdLastChord", holdLastChord);
    editSnap = readFlag (root, "editSnap", editSnap);
    // A grid of 4 becomes 8 and one of 100 becomes 48.
    editGridPx = juce::jlimit (8, 48, readInt (root, "editGridPx", editGridPx));
    holdLabelOnly = readFlag (root, "holdLabelOnly", holdLabelOnly);
    holdFadeHeld = readFlag (root, "holdFadeHeld", holdFadeHeld);
    keepBassNote = readFlag (root, "keepBassNote", keepBassNote);
    recordFormat = juce::jlimit (0, 2, readInt (root, "recordFormat", recordFormat));
    midiBrowsePath = readText (root, "midiBrowsePath", midiBrowsePath);
    imageBrowsePath = readText (root, "imageBrowsePath", imageBrowsePath);
    ffmpegPath = readText (root, "ffmpegPath", ffmpegPath);

    // Text that is present but malformed resets the bounds to empty; it does not keep the current
    // ones.
    if (root.hasAttribute ("optionsWindowBounds"))
        optionsWindowBounds = boundsFromText (root.getStringAttribute ("optionsWindowBounds"));

    // Presence decides, not content: an empty pin is a stored value like any other. The flag is
    // only raised here, so a later read that finds the attribute does not lower it.
    if (root.hasAttribute ("audioOutputDevicePin"))
        audioOutputDevicePin = root.getStringAttribute ("audioOutputDevicePin");
    else
        adoptAudioOutputPin = true;

    audioOutputDeviceType = readText (root, "audioOutputDeviceType", audioOutputDeviceType);
    audioOutputRate = readNumber (root, "audioOutputRate", audioOutputRate);
    audioOutputBuffer = readInt (root, "audioOutputBuffer", audioOutputBuffer);

    readInputList (root, "silentMidiInputs", silentMidiInputs);
    readInputList (root, "disabledMidiInputs", disabledMidiInputs);

    // Replaces the whole element, so it must come before the keyboard entry below is merged in;
    // the other way round that entry would be lost.
    if (auto* defaults = root.getChildByName ("WidgetDefaults"))
        widgetDefaults = std::make_unique<juce::XmlElement> (*defaults);

    // Files from before per-type defaults kept the keyboard's alone; it wins over a "keyboard"
    // child of WidgetDefaults.
    if (auto* keyboard = root.getChildByName ("KeyboardDefaults"))
        setWidgetDefaults ("keyboard", *keyboard);

    // The stored list replaces the current one as a whole; nothing is merged.
    if (auto* definitions = root.getChildByName ("ChordDefinitions"))
        chordDefinitions = readChordDefinitions (*definitions);

    if (auto* list = root.getChildByName ("Gradients"))
        gradients = readSavedGradients (*list);
}

TonefoldPrefs::LoadResult TonefoldPrefs::load (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // Both early returns leave the current settings untouched. The move further down is for a file
    // whose bytes could be read but turned out not to be preferences.
    switch (platform::readOwnFileKeepingAside (file, maxFileBytes, bytes, "Preferences"))
    {
        case platform::OwnFileRead::read:        break;
        case platform::OwnFileRead::missing:     return LoadResult::missing;
        case platform::OwnFileRead::unreadable:  return LoadResult::unreadable;
    }

    auto document = platform::parseXmlText (bytes.getData(), bytes.getSize());

    // Null means the text did not parse; the tag test turns away well-formed XML of another kind.
    // No field changes before both have passed.
    if (document != nullptr && document->hasTagName (rootTag))
    {
        readFrom (*document);
        return LoadResult::loaded;
    }

    // Whatever the file holds, it is the user's: keep it out of the way of the next save.
    if (const auto aside = platform::keepOwnFileAside (file); aside != juce::File())
        logLine ("Preferences: " + file.getFullPathName() + " is not a readable preferences file; kept it as "
                 + aside.getFullPathName() + " and carrying on with the current settings.");
    else
        logLine ("Preferences: " + file.getFullPathName() + " is not a readable preferences file and could not be "
                 "kept aside; the next save replaces it.");

    return LoadResult::unreadable;
}

bool TonefoldPrefs::save (const juce::File& file)
{
    // A default File means there is nowhere to write: it counts as a failure, and the document is
    // not even built.
    auto ok = file != juce::File() && toXml()->writeTo (file);

    if (! ok && ! lastWriteFailed)
        logLine ("Preferences: could not write " + file.getFullPathName()
                 + "; the previous file stays and changes live on only until the program ends.");

    // Updated on every call, so the sequence fail, fail, success, fail logs the first and the last
    // failure.
    lastWriteFailed = ! ok;
    return ok;
}

juce::File TonefoldPrefs::prefsFile (const juce::File& applicationDataFolder)
{
    auto folder = applicationDataFolder.getChildFile ("Tonefold");
    // Harmless when the folder exists. The result is not looked at, and the path is returned
    // either way.
    folder.createDirectory();
    return folder.getChildFile ("prefs.xml");
}

void TonefoldPrefs::setMidiInputListed (juce::Array<juce::MidiDeviceInfo>& list, const juce::MidiDeviceInfo& input, bool listed)
{
    // Backwards, so that removing an entry does not shift those still to be visited.
    for (int i = list.size(); --i >= 0;)
    {
        auto& entry = list.getReference (i);

        // Either text is enough. With entries A "Keys" and B "Pads", the input B "Keys" removes
        // both, so one device leaves no stale entry under an old name or identifier.
        if ((input.identifier.isNotEmpty() && input.identifier == entry.identifier)
            || (input.name.isNotEmpty() && input.name == entry.name))
            list.remove (i);
    }

    // Appended after the removal, so listing an input twice leaves one entry, holding its latest
    // identifier and name.
    if (listed)
        list.add (input);
}

bool TonefoldPrefs::isMidiInputListed (const juce::Array<juce::MidiDeviceInfo>& list,
                                       const juce::String& identifier,
                                       const juce::String& name,
                                       const juce::Array<juce::MidiDeviceInfo>& availableInputs)
{
    auto isAvailable = [&availableInputs] (const juce::String& id)
    {
        for (auto& input : availableInputs)
            if (input.identifier == id)
                return true;

        return false;
    };

    for (auto& entry : list)
    {
        if (identifier.isNotEmpty() && identifier == entry.identifier)
            return true;

        // The name counts only when the entry's own device cannot be found. With two keyboards
        // called "Keys", A and B, an entry for A does not match B while A is available; once A is
        // gone, B matches by name.
        if (name.isNotEmpty() && name == entry.name && identifier != entry.identifier
            && (entry.identifier.isEmpty() || ! isAvailable (entry.identifier)))
            return true;
    }

    return false;
}

bool TonefoldPrefs::isMidiInputListed (const juce::Array<juce::MidiDeviceInfo>& list,
                                       const juce::String& identifier,
                                       const juce::String& name)
{
    // Lists the available inputs anew on every call; for several look-ups in a row, fetch them
    // once and use the overload that takes them.
    return isMidiInputListed (list, identifier, name, MidiInputDevices::createSystemDevices()->getAvailableDevices());
}
