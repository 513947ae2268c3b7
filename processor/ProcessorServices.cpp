// The small operations the editor, the widgets and the options panel call on the message thread.

#include "processor/TonefoldProcessor.h"

#include "log/Log.h"
#include "instruments/LoadedMidiFile.h"

namespace
{
// Each word covers 64 notes, so bit 3 of word 1 is note 67 and the list comes out in ascending
// order. A word is loaded once and then tested bit by bit, so its 64 notes belong to one moment;
// the two words may differ by a block.
void notesOf (const std::array<std::atomic<juce::uint64>, 2>& mask, std::vector<int>& notes)
{
    notes.clear();

    for (size_t w = 0; w < mask.size(); ++w)
    {
        const auto word = mask[w].load (std::memory_order_relaxed);

        for (int bit = 0; bit < 64; ++bit)
            if ((word >> bit) & 1u)
                notes.push_back ((int) w * 64 + bit);
    }
}
} // namespace

std::vector<int> TonefoldProcessor::getPressedNotes() const
{
    std::vector<int> notes;
    notesOf (pressedMask, notes);
    return notes;
}

std::vector<int> TonefoldProcessor::getSoundingNotes() const
{
    std::vector<int> notes;
    notesOf (soundingMask, notes);
    return notes;
}

// Refills the caller's vector, whose capacity survives the clear, so repeated polling need not
// allocate each time.
void TonefoldProcessor::getPressedNotes (std::vector<int>& notes) const
{
    notesOf (pressedMask, notes);
}

void TonefoldProcessor::getSoundingNotes (std::vector<int>& notes) const
{
    notesOf (soundingMask, notes);
}

int TonefoldProcessor::getNoteVelocity (int note) const
{
    // The range test comes before the array access; a note outside 0 to 127 gets a fixed 100.
    if (note < 0 || note > 127)
        return 100;

    return noteVelocity[(size_t) note].load (std::memory_order_relaxed);
}

void TonefoldProcessor::setInternalInstrument (const juce::String& id)
{
    // The id is stored first because applyInternalInstrument reads it back from this member.
    internalInstrument = id;
    applyInternalInstrument();
}

juce::Array<juce::File> TonefoldProcessor::instrumentSearchFolders() const
{
    return { defaultInstrumentSearchFolders().getFirst(), appDataFolder.getChildFile ("Instruments") };
}

void TonefoldProcessor::applyInternalInstrument()
{
    const auto id = internalInstrument.get();

    for (auto& entry : listInternalInstruments (instrumentSearchFolders()))
    {
        // An entry without a path cannot be loaded, so its id falls through to the unload below.
        if (entry.id == id && entry.path.isNotEmpty())
        {
            // Choosing the id that is already loaded or still loading must not start the load
            // again.
            if ((sampledInstrument.isLoaded() || sampledInstrument.isLoading()) && sampledInstrument.getCurrentId() == id)
                return;

            sampledInstrument.load (entry.id, entry.path);
            return;
        }
    }

    sampledInstrument.unload();
}

void TonefoldProcessor::setWidgetDefaults (const juce::String& typeId, const juce::XmlElement& settings)
{
    TonefoldPrefs::putWidgetDefaults (widgetDefaults, typeId, settings);
}

//==============================================================================
void TonefoldProcessor::swapPlayerFile (std::unique_ptr<LoadedMidiFile> newFile)
{
    player.playing = false;
    player.requestReleaseAll();

    // The block callback reads the file; it is exchanged only while processing is suspended, and
    // the previous one is freed after processing resumed.
    suspendProcessing (true);
    auto previous = player.setFile (std::move (newFile));
    suspendProcessing (false);
    previous.reset();
}

// The file is read before anything is exchanged, so a failed load leaves the current file and
// playerFile as they were.
bool TonefoldProcessor::loadMidiFile (const juce::String& path, juce::String& error)
{
    auto result = MidiFilePlayer::loadFile (path);

    if (result.file == nullptr)
    {
        error = result.error;
        logLine ("MidiFilePlayer: load failed " + juce::String::fromUTF8 ("\xe2\x80\x94 ") + result.error);
        return false;
    }

    swapPlayerFile (std::move (result.file));
    playerFile = path;

    if (playerSyncMetronomeTempo)
    {
        // A hint of zero or less means no usable tempo, and the metronome keeps its own.
        if (player.tempoHint > 0.0)
            metronome.bpm = juce::jlimit (Metronome::minimumBpm, Metronome::maximumBpm, player.tempoHint);

        metronome.numerator = juce::jlimit (1, 16, player.numerator);
        metronome.denominator = juce::jlimit (1, 32, player.denominator);
    }

    // Must follow both the swap and the metronome update, because the scale is computed from the
    // two.
    updatePlayerTempoScale();
    return true;
}

void TonefoldProcessor::ejectMidiFile()
{
    swapPlayerFile (nullptr);
    playerFile = juce::String();
}

void TonefoldProcessor::updatePlayerTempoScale()
{
    // The negated comparison also turns away a NaN tempo, which a test for <= 0.0 would let
    // through.
    if (! player.loaded.load() || ! (player.fileBpm > 0.0))
        return;

    // A metronome at 90 with a file at 120 gives 0.75; a ratio of 4 is held at 2.0.
    player.tempoScale = juce::jlimit (0.25, 2.0, metronome.bpm.load() / player.fileBpm);
}
