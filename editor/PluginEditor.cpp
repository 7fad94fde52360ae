#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (&p), processorRef (p)
{
    setResizeLimits (460, 300, 10000, 10000);
    setSize (1100, 740);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor() = default;

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101114));
}

void AudioPluginAudioProcessorEditor::resized() {}
