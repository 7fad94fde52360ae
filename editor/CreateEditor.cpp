// The processor's editor is made here, in the editor's layer, so that the engine never includes editor headers.
#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    return new AudioPluginAudioProcessorEditor (*this);
}
