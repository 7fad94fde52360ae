#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/EngineConfig.h"
#include "engine/recording/AudioRecorder.h"
#include "engine/update/AutoUpdater.h"
#include "engine/capture/CaptureMixer.h"
#include "engine/capture/DesktopAudioCapture.h"
#include "engine/hosting/ExternalInstrument.h"
#include "engine/GuardedString.h"
#include "engine/ProcessorState.h"
#include "engine/StateAutosave.h"
#include "engine/sources/HardwareMidiOut.h"
#include "engine/sources/HarmoluxSynth.h"
#include "engine/capture/InputMeterTap.h"
#include "engine/metronome/MetronomeSettings.h"
#include "engine/recording/MidiPerformanceRecorder.h"
#include "engine/sources/SampledInstrument.h"
#include "engine/taps/NonFiniteSamples.h"
#include "engine/taps/StereoHistoryRing.h"
#include "engine/recording/VideoRecorder.h"
#include "engine/taps/VisualiserTap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace SoundSource
{
    enum : int { internalInstrument = 0, hostedPlugin = 1, hardwareMidiOut = 2 };
}

namespace AnalysisSource
{
    enum : int { output = 0, input = 1 };
}

namespace RecordFormat
{
    enum : int { audio = 0, video = 1, midi = 2 };
}

namespace AudioSourceStatus
{
    enum : int { none = 0, inputFailed = 1, desktopFailed = 2 };
}

// One instance of the instrument: owns every sound source, recorder, tap, ring, setting and device.
// The editor holds a reference to it and reads and writes the public fields on the message thread;
// fields that the audio thread also touches are atomics.
class AudioPluginAudioProcessor : public juce::AudioProcessor
{
public:
    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Harmolux"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program by this name, and VST3 validation refuses a program without one.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // The state element; the hosted instrument's child only when asked for (and outside the standalone).
    std::unique_ptr<juce::XmlElement> createStateXml (bool withHostedInstrument);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }

    std::vector<int> getHeldNotes() const;
    int getNoteVelocity (int note) const;

    static std::vector<InternalInstrumentInfo> listInternalInstruments();
    void setInternalInstrument (const juce::String& id);
    void setInternalInstrument (const InternalInstrumentInfo& info);
    void reloadInternalInstrument();
    void restoreExternalInstrument();

    // prefs.xml is shared by every instance: loading takes the file's values except those changed
    // here and not written yet; saving writes what changed here (changedKeys, ProcessorState::PrefsKey,
    // names the values the user just changed) into the file as it is now.
    void loadPrefs();
    void savePrefs (unsigned changedKeys = 0);

    void enableDesktopCapture (bool on);
    void enableAudioInput (bool on);
    bool setInputDevice (const juce::String& name);
    // The pending failure code (AudioSourceStatus), cleared; AudioSourceStatus::none when none is pending.
    int fetchAudioSourceStatus();
    void reportAudioSourceFailure (int code);
    int getCaptureLatencySamples() const;

    bool startVideoCapture (void* nativeWindowHandle, int titleBarHeight);
    // The crop is the window's area around the editor (title bar and border), logical pixels.
    bool startVideoCapture (void* nativeWindowHandle, const VideoCrop& crop);
    void stopVideoCapture();
    // Ends a running take at once, without waiting for the recorder's finished report: the audio
    // device is about to be prepared again.
    void abandonVideoTake();
    bool fetchVideoError (juce::String& out);
    juce::File getLastVideoFile() const;
    // True once for each take whose file was written, with that file: a take that ends while
    // the flag is already clear (an audio-device change) is announced all the same.
    bool fetchFinishedVideoFile (juce::File& out);
    bool fetchVideoStoppedAtLimit();
    juce::File makeVideoFile() const;
    juce::File getVideoFolder() const;
    int getVideoBitrateForSizeLimit() const;
    // Whether video takes can be offered: the standalone on a display that lets a window be read.
    bool isVideoCaptureAvailable() const;

    // Given to the video recorder: its audio-writer thread pulls the take's sound, and it reports
    // errors and the finished file on the message thread.
    int pullVideoAudio (float* interleavedStereo, int maxFrames);
    void handleVideoError (const juce::String& text);
    void handleVideoFinished (const juce::File& file, bool written, bool stoppedAtSizeLimit);

    //==============================================================================
    AutoUpdater autoUpdater;
    juce::MidiKeyboardState keyboardState;
    std::atomic<std::uint64_t> heldNotesLow { 0 }, heldNotesHigh { 0 };
    std::array<std::atomic<std::uint8_t>, 128> noteVelocities {};
    std::atomic<int> blockCounter { 0 };
    HarmoluxSynth synth;
    ExternalInstrument externalInstrument;
    HardwareMidiOut hardwareMidiOut;
    SampledInstrument sampledInstrument;
    VisualiserTap visualiserTap;
    // Keeps NaN and infinities of any source out of the tap, the clip history and the takes.
    NonFiniteSampleGuard captureMixGuard;
    CaptureMixer captureMixer;
    StereoHistoryRing clipRing;
    AudioRecorder audioRecorder { clipRing };
    MidiPerformanceRecorder midiPerformanceRecorder;
    MetronomeSettings metronome;
    std::atomic<int> noteOnCounter { 0 };

    // The hardware output's device: written by the options page, read by prepareToPlay, which a
    // host may call on a thread of its own.
    GuardedString hardwareMidiOutId;

    // Look and interface fields (message thread only).
    int themeMode = 0;
    juce::uint32 accentColour = EngineConfig::defaultAccentColour;
    juce::uint32 canvasBgColour = 0;
    juce::String canvasBgImage;
    int canvasBgFit = 0;
    float canvasBgDim = (float) EngineConfig::defaultBackdropDim;
    std::vector<juce::uint32> savedAccents;
    bool glowEnabled = true;
    float glowAmount = 1.0f;
    juce::String globalFont;
    // The preferences as this instance last read or wrote them, and those changed here since.
    ProcessorState::PrefsValues prefsInFile;
    unsigned prefsChangedHere = 0;
    int vizColorMap = -1;
    bool statusBarVisible = true;
    std::array<bool, ProcessorState::numStatusBarItems> statusBarItem { true, true, true, true, true, true };
    int recordFormat = RecordFormat::audio;

    std::atomic<std::int64_t> midiSampleClock { 0 };
    std::atomic<int> soundSource { SoundSource::internalInstrument };
    int globalKeyIndex = 0;
    std::atomic<bool> sustainEnabled { false };
    std::atomic<int> analysisSource { AnalysisSource::output };
    std::atomic<bool> passInputToOutput { false };

    // Block buffers, sized by prepareToPlay.
    juce::AudioBuffer<float> inputCopy, captureMix, metronomeBus;
    std::atomic<int> captureSyncMs { 0 };
    juce::AudioBuffer<float> appBus, captureDelayLine;
    int captureDelayWritePos = 0;
    std::atomic<int> captureDelayMask { 0 };
    int lastCaptureDelay = -1;

    std::unique_ptr<DesktopAudioCapture> desktopCapture;
    std::atomic<int> audioSourceStatus { AudioSourceStatus::none };

    InputMeterTap inputTap { captureMixer, CaptureMixer::inputSlot };
    GuardedString inputDevice;
    bool inputMono = true;

    // Identifiers of the MIDI inputs the user turned off in the standalone, which its editor
    // leaves off when it finds them again, also after a restart (message thread only; at most
    // ProcessorState::maxMidiInputsTurnedOff, the oldest dropped first).
    juce::StringArray midiInputsTurnedOff;

    StereoHistoryRing videoRing;
    std::atomic<bool> videoRecording { false };
    std::int64_t videoRingCursor = 0;
    std::vector<float> videoPullLeft, videoPullRight;
    std::atomic<bool> videoErrorPending { false };
    juce::String videoError;
    juce::File lastVideoFile;
    juce::CriticalSection statusLock;
    int videoRes = 0;
    int videoFps = 60;
    int videoFormat = 0;
    int videoMaxSizeMB = 0;
    int videoTargetSeconds = 60;
    std::atomic<bool> videoStoppedAtLimit { false };
    std::atomic<bool> videoFinishedPending { false };
    juce::String videoSaveDir;
    bool copyRecordingToClipboard = true;

    // Set once the host has given this instance a state of its own (message thread): the look
    // and sound in it then belong to this instance, and an editor that opens keeps them.
    bool stateRestored = false;
    // Counts the states the host has restored; an open editor takes the look and the values its
    // header shows again when it sees this change (a host preset loaded while it is open).
    std::atomic<int> stateRestoreCount { 0 };

    std::shared_ptr<std::atomic<bool>> livenessToken = std::make_shared<std::atomic<bool>> (true);
    std::unique_ptr<VideoRecorder> videoRecorder;
    // The time a video take is named after; empty means the current time (tests set their own).
    std::function<juce::Time()> videoNameClock;
    GuardedString internalInstrument { "cp80" };

    // Sustain tracking, audio thread only.
    bool sustainPedalDown = false;
    std::array<bool, 128> keyDownNotes {}, mirroredNotes {}, sustainedNotes {};

    std::atomic<double> preparedSampleRate { EngineConfig::fallbackSampleRate };
    std::atomic<int> preparedBlockSize { 512 };
    std::atomic<bool> isPrepared { false };
    std::unique_ptr<juce::XmlElement> pendingExternalInstrument;

    // Saves the state soon after it changes: the standalone writes its settings file, the plug-in
    // tells the host. Last, so that it stops before anything it reads goes.
    StateAutosave stateAutosave { [this] { return createStateSnapshot(); }, [this] { return saveChangedState(); } };

private:
    // The state as compared between saves: everything but the hosted plug-in's own data.
    juce::String createStateSnapshot();
    bool saveChangedState();

    static BusesProperties createBusesProperties();

    // The pipeline for at most one prepared block; processBlock cuts larger host blocks into these.
    void processSlice (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool inputIsClear);
    void trackSustain (const juce::MidiBuffer& midi);
    void mirrorSustainIntoKeyboard (int numSamples);
    void applyCaptureDelay (int delay, int numSamples) noexcept;

    // A key struck again on a channel other than 1 while its sustained copy shows on channel 1:
    // that copy still needs its note-off.
    std::array<bool, 128> struckOverMirror {};

    // MIDI scratch of the block path, reserved in prepareToPlay.
    juce::MidiBuffer mirrorMidi, sliceMidi, sliceMidiOut;

    // Whether the desktop capture runs, for the audio thread's capture-delay sum.
    std::atomic<bool> desktopCaptureRunning { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
