#include "engine/PluginProcessor.h"

void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void AudioPluginAudioProcessor::setStateInformation (const void*, int) {}
void AudioPluginAudioProcessor::loadPrefs() {}
void AudioPluginAudioProcessor::savePrefs() {}
