// The editor's 16 ms frame clock: it feeds every widget, saves the layout when its deadline has
// passed, and in the standalone keeps the main audio device output-only and MIDI inputs enabled.
// While nothing moves it slows to a housekeeping tick (FramePacer); its counters stay in frames.
#include "editor/PluginEditor.h"

#include "editor/MidiInputChoices.h"
#include "editor/PermissionDialog.h"
#include "editor/SourceControls.h"
#include "editor/StandaloneHooks.h"
#include "engine/FileWriteProblems.h"
#include "engine/PluginProcessor.h"
#include "theory/MusicState.h"
#include "widgets/rhythm/MetronomeBar.h"

namespace
{
    // Frame ticks between the standalone's device checks.
    constexpr int inputClearRetryTicks = 48;
    constexpr int maxInputClearRetries = 3;
    constexpr int midiScanInterval = 60;
    constexpr int midiLitTickCount = 9;

    // Whether a count that went from `before` to `after` passed a multiple of `interval`.
    bool passedMultiple (int before, int after, int interval) noexcept
    {
        return after / interval != before / interval;
    }
}

FrameActivity AudioPluginAudioProcessorEditor::readFrameActivity() const
{
    // Atomics only, cheap enough for every vertical blank of the display.
    FrameActivity activity;
    activity.noteOns = processor.noteOnCounter.load (std::memory_order_relaxed);
    activity.heldLow = processor.heldNotesLow.load (std::memory_order_relaxed);
    activity.heldHigh = processor.heldNotesHigh.load (std::memory_order_relaxed);
    activity.soundEnd = processor.visualiserTap.getSoundEnd();
    activity.widgetMidiChanges = WidgetMidiInput::getAnyChangeCount();
    activity.metronomeRunning = processor.metronome.enabled.load (std::memory_order_relaxed)
                                || processor.metronome.hostSynced.load (std::memory_order_relaxed);
    activity.recording = isAnyRecordingRunning();
    return activity;
}

void AudioPluginAudioProcessorEditor::wakeForInput()
{
    if (framePacer.noteInput())
        startTimer (FramePacer::frameMs);
}

void AudioPluginAudioProcessorEditor::clearStandaloneDeviceInputs()
{
    if (getStandaloneDeviceManager == nullptr)
        return;

    auto* deviceManager = getStandaloneDeviceManager();
    if (deviceManager == nullptr)
        return;

    auto setup = deviceManager->getAudioDeviceSetup();
    if (setup.inputDeviceName.isEmpty())
        return;

    // Audio input reaches the program through its own input tap, never the main device.
    setup.inputDeviceName = {};
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = false;
    deviceManager->setAudioDeviceSetup (setup, true);
}

void AudioPluginAudioProcessorEditor::enableNewMidiInputs()
{
    auto* deviceManager = SourceControls::findDeviceManager();
    if (deviceManager == nullptr)
        return;

    auto& choices = MidiInputChoices::getDefault();
    const auto devices = choices.getAvailableDevices();
    bool changed = false;

    for (int i = knownMidiInputs.size(); --i >= 0;)
    {
        const auto id = knownMidiInputs[i];
        const auto stillThere = std::any_of (devices.begin(), devices.end(),
                                             [&id] (const juce::MidiDeviceInfo& d) { return d.identifier == id; });
        if (! stillThere)
        {
            knownMidiInputs.remove (i);
            changed = true;
        }
    }

    for (const auto& device : devices)
    {
        if (knownMidiInputs.contains (device.identifier))
            continue;

        knownMidiInputs.add (device.identifier);

        // One the user turned off stays off, whether it was unplugged since or the program restarted.
        if (processor.midiInputsTurnedOff.contains (device.identifier))
            continue;

        // A device that comes back is re-opened even when the manager still lists it as enabled.
        if (choices.isEnabled (*deviceManager, device.identifier))
            choices.setEnabled (*deviceManager, device.identifier, false);
        choices.setEnabled (*deviceManager, device.identifier, true);
        changed = true;
    }

    if (changed)
        refreshMidiInputState();
}

void AudioPluginAudioProcessorEditor::timerCallback()
{
    // Widgets read the palette in their refresh too (colour tables), not only when they paint.
    ownTheme.applyIfDifferent();

    if (const auto restores = processor.stateRestoreCount.load(); restores != seenStateRestores)
    {
        seenStateRestores = restores;
        adoptRestoredState();
    }

    const auto standalone = isStandalone();
    // 1 at full pace; a slow tick stands for the frames since the one before.
    const int frames = framePacer.beginTick();

    // Full screen can be entered or left by other means than ours; the chrome follows here.
    updateWindowModes();

    // The size the window shows on the first frame is the layout's own; from now on a new size
    // is the user's.
    if (! sizeSettled)
    {
        sizeSettled = true;
        lastEditorWidth = getWidth();
        lastEditorHeight = getHeight();
    }

    if (standalone)
    {
        if (! inputsCleared)
        {
            inputsCleared = true;
            clearStandaloneDeviceInputs();
        }

        if (! firstBlockSeen)
        {
            if (processor.blockCounter.load (std::memory_order_relaxed) != 0)
            {
                firstBlockSeen = true;
            }
            else
            {
                const auto before = ticksWithoutAudio;
                ticksWithoutAudio += frames;

                if (passedMultiple (before, ticksWithoutAudio, inputClearRetryTicks) && inputClearRetries < maxInputClearRetries)
                {
                    ++inputClearRetries;
                    clearStandaloneDeviceInputs();
                }
            }
        }
    }

    if (layoutSaveDeadline != 0 && juce::Time::getMillisecondCounter() >= layoutSaveDeadline)
    {
        layoutSaveDeadline = 0;
        if (canvas != nullptr)
            canvas->saveLayout();
    }

    // Each place where saving failed is told once, when no other toast is up.
    if (FileWriteProblems::hasUnshown() && ! recordOverlay.getToast().isVisible())
        if (FileWriteProblems::Problem problem; FileWriteProblems::takeUnshown (problem))
            recordOverlay.showToast (FileWriteProblems::describe (problem), Toast::Kind::problem);

    if (standalone && ! optionsButtonHidden && hideStandaloneOptionsButton != nullptr)
        if (auto* top = getTopLevelComponent())
            optionsButtonHidden = hideStandaloneOptionsButton (*top);

    const auto scanTicksBefore = midiScanTicks;
    if (standalone)
        midiScanTicks += frames;

    if (standalone && passedMultiple (scanTicksBefore, midiScanTicks, midiScanInterval))
        enableNewMidiInputs();

    // A capture source that could not start: told once, when it is fetched.
    if (const int failure = processor.fetchAudioSourceStatus(); failure != AudioSourceStatus::none)
        showPermissionDialog (promptDialog, *this, failure);

    const bool widgetsMoving = canvas != nullptr && canvas->refreshShowingWidgets();

    // The MIDI-in indicator: lit on the tick that sees new note-ons and the seven after it.
    const auto noteOns = processor.noteOnCounter.load (std::memory_order_relaxed);
    if (noteOns != lastNoteOnCount)
    {
        lastNoteOnCount = noteOns;
        midiLitTicks = midiLitTickCount;
    }
    midiLitTicks = juce::jmax (0, midiLitTicks - frames);

    mirrorRecordingState();

    // The status bar's tempo bar checks the metronome rarely while it stands still; the frame
    // shows a change at once.
    if (auto* tempoBar = statusBar.getTempoBar())
        tempoBar->checkForChanges();

    const auto held = processor.getHeldNotes();
    const bool notesChanged = held != lastHeldNotes;
    if (notesChanged)
    {
        lastHeldNotes = held;
        if (canvas != nullptr)
            canvas->broadcastMusicState (makeMusicState (held));
    }

    // Anything that still moves keeps the full pace: a meter on its way to rest, the MIDI dot,
    // a take (its time and the video), the metronome, and notes, sound or input (the pacer
    // compares the activity itself).
    const auto& activity = framePacer.getTickActivity();
    const bool moved = widgetsMoving || notesChanged || midiLitTicks > 0 || activity.recording
                       || activity.metronomeRunning;

    if (const auto interval = framePacer.endTick (moved); getTimerInterval() != interval)
        startTimer (interval);
}
