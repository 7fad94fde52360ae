#include "engine/MetronomeSettings.h"

void MetronomeSettings::prepare (double) {}
void MetronomeSettings::process (juce::AudioBuffer<float>&, int, juce::AudioPlayHead*) {}
