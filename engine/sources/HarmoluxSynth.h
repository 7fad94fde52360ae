#pragma once

#include "engine/EngineConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class HarmoluxSynth;

// Everything a voice derives from the key and velocity of one note. A pure function of
// its inputs, so the key tracking of the tone can be checked without rendering.
struct HarmoluxNoteParameters
{
    double frequency = 0.0;           // Hz
    double carrierIncrement = 0.0;    // cycles per sample
    double partialIncrement = 0.0;    // one octave above the carrier
    double modulatorIncrement = 0.0;  // 1:1 with the carrier
    float noteGain = 0.0f;
    float keyPosition = 0.0f;         // 0 at A0, 1 at C8, not clamped
    float partialLevel = 0.0f;
    juce::ADSR::Parameters amplitude;
    juce::ADSR::Parameters modulation;
};

HarmoluxNoteParameters makeHarmoluxNoteParameters (int midiNote, float velocity, double sampleRate);

// sin (2 pi x) for a phase x in cycles, in double precision.
double harmoluxSine (double cycles) noexcept;

// The built-in instrument's only sound: it answers every note on every channel.
class HarmoluxSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// A two-operator FM tone with an added octave partial. Low notes ring longer than high ones.
class HarmoluxVoice : public juce::SynthesiserVoice
{
public:
    explicit HarmoluxVoice (HarmoluxSynth* ownerSynth);
    ~HarmoluxVoice() override;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;

    // The tone deliberately ignores pitch bend and controllers.
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    HarmoluxSynth* owner = nullptr;

    double carrierPhase = 0.0, partialPhase = 0.0, modulatorPhase = 0.0;
    double carrierIncrement = 0.0, partialIncrement = 0.0, modulatorIncrement = 0.0;

    juce::ADSR amplitudeEnvelope, modulationEnvelope;

    float noteGain = 0.0f;
    float partialLevel = 0.0f;

    bool released = false;          // stopNote with tail-off was called for this note
    bool decayedToSilence = false;  // held, and the amplitude has reached its sustain of 0

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmoluxVoice)
};

class HarmoluxSynth : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 12;

    HarmoluxSynth();
    ~HarmoluxSynth() override;

    // Output level (the state's synthVolume): written on the message thread, read once per
    // block by every voice.
    std::atomic<float> masterGain { EngineConfig::defaultSynthVolume };

protected:
    // JUCE's own stealing rule, without its shared list of candidates: JUCE 7 empties that list
    // with Array::clear, which frees it, so every stolen note allocated on the audio thread.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmoluxSynth)
};
