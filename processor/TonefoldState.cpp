/*
 * Carries the saved settings between TonefoldState's members and a single XML element. Writing is
 * one step, toXml. Reading is split up: parseStateBlock turns raw bytes into an element,
 * isStateElement checks its tag, noteSchemaVersion reports a newer format, and readLeadingKeys and
 * readRemainingKeys copy attributes into the members. Ranges are enforced on reading, not on
 * writing, so a hand-edited or foreign state is brought within limits as it comes in. The MIDI
 * file's path is left out of both key readers, because restoring it means loading a file;
 * restoreMidiFile does that through a loader its caller supplies.
 */
#include "processor/TonefoldState.h"

#include "log/Log.h"
#include "platform/XmlText.h"
#include "processor/SettingValueForms.h"

using namespace settingforms;

namespace
{
// Indexed in step with statusBarItems by both the writer and the reader, whose loops run to that
// array's size. Enlarging the array without adding keys here would read past the end of this
// table.
const char* const statusBarItemKeys[] = { "statusBarItem0", "statusBarItem1", "statusBarItem2", "statusBarItem3",
                                          "statusBarItem4", "statusBarItem5", "statusBarItem6" };

// Gives the float settings a float result, which juce::jlimit needs because it deduces one type
// from all three of its arguments. The fallback survives the trip through double unchanged, since
// widening a float is exact.
float readFloat (const juce::XmlElement& e, const char* key, float whenAbsent)
{
    return (float) readNumber (e, key, whenAbsent);
}
} // namespace

// Writes every key even when it holds its default, so the readers' fallbacks matter only for
// states that lack a key. The caller owns the returned element and keeps ownership of
// externalInstrument, which may be null.
std::unique_ptr<juce::XmlElement> TonefoldState::toXml (const juce::XmlElement* externalInstrument) const
{
    auto e = std::make_unique<juce::XmlElement> (tagName);

    e->setAttribute ("schemaVersion", currentSchemaVersion);
    e->setAttribute ("soundSource", soundSource);
    e->setAttribute ("synthVolume", numberText (synthVolume));
    e->setAttribute ("internalInstrument", internalInstrument);
    e->setAttribute ("hardwareMidiOutId", hardwareMidiOutId);
    e->setAttribute ("hardwareMidiOutName", hardwareMidiOutName);
    e->setAttribute ("themeMode", themeMode);
    // Colours are stored as text because a value such as 0xFFFF5B5B does not fit the signed int
    // that setAttribute accepts.
    e->setAttribute ("accentColour", colourText (accentColour));
    e->setAttribute ("accentPaint", accentPaint);
    e->setAttribute ("canvasBgColour", colourText (canvasBgColour));
    e->setAttribute ("canvasTransparent", flagText (canvasTransparent));
    e->setAttribute ("canvasBgImage", canvasBgImage);
    e->setAttribute ("canvasBgFit", canvasBgFit);
    e->setAttribute ("canvasBgDim", numberText (canvasBgDim));
    e->setAttribute ("savedAccents", savedAccentsText (savedAccents));
    e->setAttribute ("glowEnabled", flagText (glowEnabled));
    e->setAttribute ("glowAmount", numberText (glowAmount));
    e->setAttribute ("globalFont", globalFont);
    e->setAttribute ("vizColorMap", vizColorMap);
    e->setAttribute ("noteNames", noteNames);
    e->setAttribute ("globalKeyIndex", globalKeyIndex);
    e->setAttribute ("statusBarVisible", flagText (statusBarVisible));

    for (size_t i = 0; i < statusBarItems.size(); ++i)
        e->setAttribute (statusBarItemKeys[i], flagText (statusBarItems[i]));

    e->setAttribute ("sustainEnabled", flagText (sustainEnabled));
    e->setAttribute ("analysisSource", analysisSource);
    e->setAttribute ("passInputToOutput", flagText (passInputToOutput));
    e->setAttribute ("srcAppGain", numberText (srcAppGain));
    e->setAttribute ("srcDesktopGain", numberText (srcDesktopGain));
    e->setAttribute ("srcInputGain", numberText (srcInputGain));
    e->setAttribute ("srcAppTracks", srcAppTracks);
    e->setAttribute ("srcDesktopTracks", srcDesktopTracks);
    e->setAttribute ("srcInputTracks", srcInputTracks);
    e->setAttribute ("inputDevice", inputDevice);
    e->setAttribute ("inputMono", flagText (inputMono));
    e->setAttribute ("recClipSeconds", numberText (recClipSeconds));
    e->setAttribute ("recBitDepth", recBitDepth);
    e->setAttribute ("recSaveDir", recSaveDir);
    e->setAttribute ("videoRes", videoRes);
    e->setAttribute ("videoFps", videoFps);
    e->setAttribute ("videoFormat", videoFormat);
    e->setAttribute ("videoMaxSizeMB", videoMaxSizeMB);
    e->setAttribute ("videoTargetSeconds", videoTargetSeconds);
    e->setAttribute ("videoAlpha", flagText (videoAlpha));
    e->setAttribute ("videoAlphaCodec", videoAlphaCodec);
    e->setAttribute ("videoSaveDir", videoSaveDir);
    e->setAttribute ("syphonEnabled", flagText (syphonEnabled));
    e->setAttribute ("syphonAlphaMode", syphonAlphaMode);
    e->setAttribute ("copyRecordingToClipboard", flagText (copyRecordingToClipboard));
    e->setAttribute ("captureSyncMs", captureSyncMs);
    e->setAttribute ("recordFormat", recordFormat);
    e->setAttribute ("metroBpm", numberText (metroBpm));
    e->setAttribute ("metroNum", metroNum);
    e->setAttribute ("metroDen", metroDen);
    e->setAttribute ("metroSubdiv", metroSubdiv);
    e->setAttribute ("metroVolume", numberText (metroVolume));
    e->setAttribute ("metroSound", metroSound);
    e->setAttribute ("metroAccent", flagText (metroAccent));
    e->setAttribute ("metroAudible", flagText (metroAudible));
    e->setAttribute ("metroInCapture", flagText (metroInCapture));
    e->setAttribute ("metroHostSync", flagText (metroHostSync));
    // Only the path is saved, not the file's contents, so a restore depends on the file still
    // being there.
    e->setAttribute ("playerFile", playerFile);
    e->setAttribute ("playerTempoScale", numberText (playerTempoScale));
    e->setAttribute ("playerLoop", flagText (playerLoop));
    e->setAttribute ("playerTrackMute", playerTrackMute);
    e->setAttribute ("playerTrackSolo", playerTrackSolo);
    e->setAttribute ("playerMuteCh10", flagText (playerMuteCh10));
    e->setAttribute ("playerProgramChanges", flagText (playerProgramChanges));
    e->setAttribute ("playerSyncMetronomeTempo", flagText (playerSyncMetronomeTempo));
    e->setAttribute ("playerSendToPluginOut", flagText (playerSendToPluginOut));
    e->setAttribute ("playerInMidiTakes", flagText (playerInMidiTakes));

    // addChildElement takes ownership of what it is given, so the parent gets a copy and the
    // caller's element stays valid. With null the state simply has no such child.
    if (externalInstrument != nullptr)
        e->addChildElement (new juce::XmlElement (*externalInstrument));

    return e;
}

std::unique_ptr<juce::XmlElement> TonefoldState::parseStateBlock (const void* data, int sizeInBytes)
{
    // Tested before the cast below: a negative size converted to size_t would become a huge
    // length. The caller gets null, which isStateElement accepts and answers with false.
    if (sizeInBytes <= 0)
        return {};

    return platform::parseXmlStateBlock (data, (size_t) sizeInBytes);
}

bool TonefoldState::isStateElement (const juce::XmlElement* element)
{
    return element != nullptr && element->hasTagName (tagName);
}

// Only logs; it neither changes a member nor stops the load. Because the readers ask for
// attributes by name, keys added by a newer schema go unnoticed and the known ones are still read.
void TonefoldState::noteSchemaVersion (const juce::XmlElement& element)
{
    if (! element.hasAttribute ("schemaVersion"))
        return;

    const auto version = readInt (element, "schemaVersion", 0);

    // An equal or older version passes silently, and so does an element without the attribute,
    // which has already returned above.
    if (version > currentSchemaVersion)
        logLine ("Processor state was written by a newer Tonefold (schema " + juce::String (version) + " > "
                 + juce::String (currentSchemaVersion) + "); reading what is understood and ignoring the rest.");
}

// Two kinds of fallback are mixed here. Where the member itself is the fallback, as with
// glowEnabled or globalFont, a missing key keeps the current value, so the caller must have filled
// those members beforehand. Where it is a constant, as with soundSource or themeMode, a missing
// key resets the setting.
void TonefoldState::readLeadingKeys (const juce::XmlElement& e)
{
    soundSource = readInt (e, "soundSource", 0);
    synthVolume = readFloat (e, "synthVolume", 0.7f);
    internalInstrument = readText (e, "internalInstrument", internalInstrument);
    hardwareMidiOutId = readText (e, "hardwareMidiOutId", {});
    hardwareMidiOutName = readText (e, "hardwareMidiOutName", {});
    themeMode = readInt (e, "themeMode", 0);
    accentColour = readColour (e, "accentColour", 0xFFFF5B5B);
    accentPaint = readText (e, "accentPaint", accentPaint);
    canvasBgColour = readColour (e, "canvasBgColour", 0);
    canvasTransparent = readFlag (e, "canvasTransparent", canvasTransparent);
    canvasBgImage = readText (e, "canvasBgImage", canvasBgImage);
    // The limit is applied to the fallback too, so a current value out of range is also corrected.
    // A saved 7 becomes 3 here, and a saved dim of 1.0 becomes 0.8 on the next line.
    canvasBgFit = juce::jlimit (0, 3, readInt (e, "canvasBgFit", canvasBgFit));
    canvasBgDim = juce::jlimit (0.0f, 0.8f, readFloat (e, "canvasBgDim", canvasBgDim));

    // The saved colours are emptied even when the key is absent.
    savedAccents = parseSavedAccents (e.getStringAttribute ("savedAccents"));

    glowEnabled = readFlag (e, "glowEnabled", glowEnabled);
    glowAmount = readFloat (e, "glowAmount", glowAmount);
    globalFont = readText (e, "globalFont", globalFont);
    noteNames = juce::jlimit (0, 2, readInt (e, "noteNames", noteNames));
    recordFormat = juce::jlimit (0, 2, readInt (e, "recordFormat", recordFormat));
}

// Unlike the leading keys, a key missing here resets its member to a fixed default whatever it
// held before. The exceptions are syphonEnabled, playerSyncMetronomeTempo and the two save
// folders, which keep their current values.
void TonefoldState::readRemainingKeys (const juce::XmlElement& e)
{
    vizColorMap = readInt (e, "vizColorMap", -1);
    globalKeyIndex = readInt (e, "globalKeyIndex", -1);
    statusBarVisible = readFlag (e, "statusBarVisible", true);

    for (size_t i = 0; i < statusBarItems.size(); ++i)
        statusBarItems[i] = readFlag (e, statusBarItemKeys[i], true);

    sustainEnabled = readFlag (e, "sustainEnabled", false);
    analysisSource = readInt (e, "analysisSource", 0);
    passInputToOutput = readFlag (e, "passInputToOutput", false);
    srcAppGain = readFloat (e, "srcAppGain", 1.0f);
    srcDesktopGain = readFloat (e, "srcDesktopGain", 1.0f);
    srcInputGain = readFloat (e, "srcInputGain", 1.0f);
    // Track choices are bit masks of four bits, and higher bits are dropped: 19 (binary 10011)
    // becomes 3, and 16 becomes 0. The fallback 1 sets just the lowest bit.
    srcAppTracks = readInt (e, "srcAppTracks", 1) & 0xF;
    srcDesktopTracks = readInt (e, "srcDesktopTracks", 1) & 0xF;
    srcInputTracks = readInt (e, "srcInputTracks", 1) & 0xF;
    inputDevice = readText (e, "inputDevice", {});
    inputMono = readFlag (e, "inputMono", true);
    recClipSeconds = juce::jlimit (1.0, 300.0, readNumber (e, "recClipSeconds", 15.0));
    // The WAV writer knows 16, 24 and 32 (float) bits; anything else would fail every take.
    recBitDepth = readInt (e, "recBitDepth", 32);

    // 32 needs no test of its own because it is also the replacement: 16 and 24 stay, while 20 or
    // 0 turns into 32.
    if (recBitDepth != 16 && recBitDepth != 24)
        recBitDepth = 32;

    // An empty result means the key was absent, empty or not an absolute path, and the current
    // folder then stays. A saved empty text therefore cannot clear a folder that is already set.
    // videoSaveDir below follows the same rule.
    if (auto folder = guardAbsolutePath (e.getStringAttribute ("recSaveDir")); folder.isNotEmpty())
        recSaveDir = folder;

    videoRes = readInt (e, "videoRes", 0);
    videoFps = readInt (e, "videoFps", 60);
    videoFormat = readInt (e, "videoFormat", 1);
    // Only a lower bound applies to this and the next key: a size of -5 becomes 0, and a target of
    // 0 seconds becomes 1.
    videoMaxSizeMB = juce::jmax (0, readInt (e, "videoMaxSizeMB", 0));
    videoTargetSeconds = juce::jmax (1, readInt (e, "videoTargetSeconds", 60));
    videoAlpha = readFlag (e, "videoAlpha", false);
    videoAlphaCodec = readInt (e, "videoAlphaCodec", 1);

    if (auto folder = guardAbsolutePath (e.getStringAttribute ("videoSaveDir")); folder.isNotEmpty())
        videoSaveDir = folder;

    syphonEnabled = readFlag (e, "syphonEnabled", syphonEnabled);
    syphonAlphaMode = juce::jlimit (0, 2, readInt (e, "syphonAlphaMode", 1));
    copyRecordingToClipboard = readFlag (e, "copyRecordingToClipboard", true);
    captureSyncMs = readInt (e, "captureSyncMs", 0);

    // The lower limit keeps the tempo above zero, which matters because the player's tempo scale
    // can be derived from it: a saved 0 becomes 20, and 1000 becomes 400.
    metroBpm = juce::jlimit (20.0, 400.0, readNumber (e, "metroBpm", 120.0));
    metroDen = juce::jlimit (1, 32, readInt (e, "metroDen", 4));
    metroNum = juce::jlimit (1, 16, readInt (e, "metroNum", 4));
    metroSubdiv = juce::jlimit (1, 4, readInt (e, "metroSubdiv", 1));
    metroVolume = juce::jlimit (0.0f, 1.0f, readFloat (e, "metroVolume", 0.7f));
    metroSound = juce::jlimit (0, 3, readInt (e, "metroSound", 0));
    metroAccent = readFlag (e, "metroAccent", true);
    metroAudible = readFlag (e, "metroAudible", true);
    metroInCapture = readFlag (e, "metroInCapture", false);
    metroHostSync = readFlag (e, "metroHostSync", true);

    playerTempoScale = juce::jlimit (0.25, 2.0, readNumber (e, "playerTempoScale", 1.0));
    playerLoop = readFlag (e, "playerLoop", false);
    playerTrackMute = readInt (e, "playerTrackMute", 0);
    playerTrackSolo = readInt (e, "playerTrackSolo", 0);
    playerMuteCh10 = readFlag (e, "playerMuteCh10", true);
    playerProgramChanges = readFlag (e, "playerProgramChanges", false);
    playerSyncMetronomeTempo = readFlag (e, "playerSyncMetronomeTempo", playerSyncMetronomeTempo);
    playerSendToPluginOut = readFlag (e, "playerSendToPluginOut", false);
    playerInMidiTakes = readFlag (e, "playerInMidiTakes", false);
}

// Returns the full path, or an empty string both for empty input and for a path it refuses.
// Callers need only test for empty; the log tells the two cases apart.
juce::String TonefoldState::guardAbsolutePath (const juce::String& text)
{
    // Leaves before the log line, so a key that was never saved does not produce a warning.
    if (text.isEmpty())
        return {};

    // Only the platform's own notion of an absolute path is trusted: a relative path would
    // silently resolve against whatever the working folder happens to be.
    if (juce::File::isAbsolutePath (text))
        return juce::File (text).getFullPathName();

    // A state holding "C:\Takes" ends here when it is read on macOS or Linux, where a drive letter
    // does not begin an absolute path.
    logLine ("State: ignoring a non-absolute saved path '" + text + "' (written on another platform?)");
    return {};
}

// Loads the saved MIDI file through the caller's loader. Failure is only logged and nothing is
// returned, so a vanished file does not stop the rest of a restore.
void TonefoldState::restoreMidiFile (const juce::String& attributeText, const MidiFileLoader& load)
{
    if (attributeText.isEmpty())
        return;

    auto path = guardAbsolutePath (attributeText);
    juce::String error;

    // The order of the tests matters: the loader runs last, only for a file that exists and only
    // when a loader was given. Any test that fails drops through to the log line.
    if (path.isNotEmpty() && juce::File (path).existsAsFile() && load != nullptr && load (juce::File (path), error))
        return;

    // Logs the saved text rather than path, which is empty when the guard refused it; in that case
    // the guard's own line comes first. An empty error usually means the loader was never reached,
    // hence the "file missing" wording. The separator is given as UTF-8 bytes and needs fromUTF8,
    // since juce::String's plain char constructor expects ASCII.
    logLine ("MidiFilePlayer: could not restore " + attributeText + juce::String::fromUTF8 (" \xe2\x80\x94 ")
             + (error.isNotEmpty() ? error : juce::String ("file missing")));
}
