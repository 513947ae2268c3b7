// The framework's two entry points into the program: the processor that both the application and
// the plug-in run, and its editor. They live here, above every other folder, so the processor never
// depends on the window that shows it.

#include "editor/TonefoldEditor.h"
#include "processor/TonefoldProcessor.h"

juce::AudioProcessorEditor* TonefoldProcessor::createEditor()
{
    return new TonefoldEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonefoldProcessor();
}
