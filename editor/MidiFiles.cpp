#include "editor/TonefoldEditor.h"

#include "platform/DesktopFiles.h"
#include "ui/ThemePalette.h"

namespace
{
// The MIDI file button's status dot while a file is loaded (the layout uses the same teal).
constexpr juce::uint32 loadedFileDotColour = 0xff5fd0bd;

// How long the load and error notices stay on screen.
constexpr int fileNoticeMs = 3000;
} // namespace

//==============================================================================
// MIDI files: the button's menu, the chooser, drag and drop, loading and ejecting.

void TonefoldEditor::showMidiFileMenu()
{
    const auto& player = processor.player;
    sourcemenus::MidiFileState file;
    file.loaded = player.loaded.load();
    file.playing = player.playing.load();
    file.looping = player.loop.load();
    file.drumsMuted = player.muteChannel10.load();
    file.path = processor.playerFile.get();

    SafePointer<TonefoldEditor> safeThis (this);

    showMenuAsync (sourcemenus::buildMidiFileMenu (file), midiFileButton, [safeThis] (int id)
    {
        if (safeThis != nullptr)
            safeThis->handleMidiFileMenuResult (id);
    });
}

void TonefoldEditor::handleMidiFileMenuResult (int id)
{
    using namespace sourcemenus;
    auto& player = processor.player;

    switch (id)
    {
        case importMidiFileId:  chooseMidiFile(); break;
        case playPauseId:       player.setPlaying (! player.playing.load()); break;

        case stopId:
            // The audio thread jumps to the start, chasing the notes there, at its next block.
            player.setPlaying (false);
            player.requestSeek (0.0);
            break;

        case loopId:            player.loop.store (! player.loop.load()); break;
        case muteDrumsId:       player.muteChannel10.store (! player.muteChannel10.load()); break;

        case revealFileId:
            if (const auto path = processor.playerFile.get(); juce::File::isAbsolutePath (path))
                handFileToDesktop (DesktopFileAction::reveal, juce::File (path));
            break;

        case ejectFileId:       ejectMidiFile(); break;
        default:                break;
    }
}

void TonefoldEditor::chooseMidiFile()
{
    const auto start = resolveExistingFile (processor.prefs.midiBrowsePath, juce::File::userMusicDirectory);
    midiFileChooser = std::make_unique<juce::FileChooser> ("Import a MIDI file", start, "*.mid;*.midi", true);

    SafePointer<TonefoldEditor> safeThis (this);

    midiFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safeThis] (const juce::FileChooser& chooser)
                                  {
                                      if (safeThis != nullptr)
                                          safeThis->chooseMidiFileResult (chooser.getResult());
                                  });
}

void TonefoldEditor::chooseMidiFileResult (const juce::File& chosen)
{
    // A cancelled dialog gives no file; a folder or a file deleted meanwhile is ignored too.
    if (chosen.getFullPathName().isNotEmpty() && chosen.existsAsFile())
        loadMidiFile (chosen);
}

void TonefoldEditor::loadMidiFile (const juce::File& file)
{
    juce::String error;

    if (! processor.loadMidiFile (file.getFullPathName(), error))
    {
        noticeLayer().showWarning (error.isNotEmpty() ? error : juce::String ("Could not load that MIDI file"), fileNoticeMs);
        return;
    }

    processor.prefs.midiBrowsePath = file.getFullPathName();
    processor.savePrefs();

    sourceMode = 3;
    updateSourceStatus();

    updateMidiFileButton();
    updateWindowTitle();

    if (! statusBar.isTransportVisible())
    {
        statusBar.setTransportVisible (true);
        statusBar.resized();
    }

    noticeLayer().showMessage ("Loaded " + file.getFileName(), fileNoticeMs);
}

void TonefoldEditor::ejectMidiFile()
{
    // The browse path stays, so the chooser opens at the ejected file next time.
    processor.ejectMidiFile();

    updateMidiFileButton();
    updateWindowTitle();

    if (statusBar.isTransportVisible())
    {
        statusBar.setTransportVisible (false);
        statusBar.resized();
    }
}

void TonefoldEditor::updateWindowTitle()
{
    // Only the application has a window of its own; a host names its own windows.
    if (auto* window = findParentWindow())
        window->setName (sourcemenus::windowTitleFor (processor.playerFile.get()));
}

void TonefoldEditor::updateMidiFileButton()
{
    const auto path = processor.playerFile.get();
    const auto caption = path.isNotEmpty() ? sourcemenus::fileNameOf (path) : juce::String ("No file");

    if (midiFileButton.getButtonText() != caption)
        midiFileButton.setButtonText (caption);

    midiFileButton.setDotColour (processor.player.loaded.load() ? loadedFileDotColour
                                                                : ThemePalette::scrollbarThumb.getARGB());

    // The caption's width changes the toolbar layout.
    resized();
}

//==============================================================================
bool TonefoldEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (sourcemenus::isMidiFilePath (path))
            return true;

    return false;
}

void TonefoldEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files) && ! dragHintVisible)
    {
        dragHintVisible = true;
        repaint();
    }
}

void TonefoldEditor::fileDragExit (const juce::StringArray&)
{
    if (dragHintVisible)
    {
        dragHintVisible = false;
        repaint();
    }
}

void TonefoldEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dragHintVisible = false;
    repaint();

    // Only the first MIDI file of a drop is loaded.
    for (const auto& path : files)
    {
        if (sourcemenus::isMidiFilePath (path))
        {
            loadMidiFile (juce::File::createFileWithoutCheckingPath (path));
            return;
        }
    }
}
