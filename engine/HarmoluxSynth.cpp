#include "engine/HarmoluxSynth.h"

HarmoluxSynth::HarmoluxSynth() = default;
HarmoluxSynth::~HarmoluxSynth() = default;
