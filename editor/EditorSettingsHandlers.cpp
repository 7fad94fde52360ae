// What the editor does with each change the options panel reports: the value goes into the
// processor or the editor, whatever shows it is refreshed, and the persistence it needs starts
// (prefs.xml at once, layout.xml at once or 500 ms later, or the layout marked as changed).
#include "editor/PluginEditor.h"

#include "engine/EngineConfig.h"
#include "engine/PluginProcessor.h"
#include "ui/FontRegistry.h"

namespace
{
    constexpr int minClipSeconds = 1, maxClipSeconds = 300;

    // Glow amounts are kept within what widgets draw, wherever they are stored.
    float clampGlowAmount (float amount) noexcept
    {
        return std::isfinite (amount) ? juce::jlimit (0.0f, (float) EngineConfig::maxGlowAmount, amount) : 1.0f;
    }
}

void AudioPluginAudioProcessorEditor::installSettingsHandlers()
{
    auto& o = optionsPanel;

    o.onThemeModeChanged = [this] (int mode) { handleThemeModeChanged (mode); };
    o.onSavedAccentsChanged = [this] (const std::vector<juce::uint32>& list) { handleSavedAccentsChanged (list); };
    o.onAccentColourChanged = [this] (juce::uint32 argb) { handleAccentColourChanged (argb); };
    o.onCanvasBgColourChanged = [this] (juce::uint32 argb) { handleCanvasBgColourChanged (argb); };
    o.onCanvasBgImageChanged = [this] (const juce::String& path) { handleCanvasBgImageChanged (path); };
    o.onCanvasBgFitChanged = [this] (int fit) { handleCanvasBgFitChanged (fit); };
    o.onCanvasBgDimChanged = [this] (float dim) { handleCanvasBgDimChanged (dim); };
    o.onGlowEnabledChanged = [this] (bool on) { handleGlowEnabledChanged (on); };
    o.onGlowAmountChanged = [this] (float amount) { handleGlowAmountChanged (amount); };
    o.onGlobalFontChanged = [this] (const juce::String& family) { handleGlobalFontChanged (family); };
    o.onVizColorMapChanged = [this] (int index) { handleVizColorMapChanged (index); };
    o.onHardwareMidiOutChanged = [this] (const juce::String& id) { handleHardwareMidiOutChanged (id); };
    o.onSustainEnabledChanged = [this] (bool on) { handleSustainEnabledChanged (on); };
    o.onStatusBarVisibleChanged = [this] (bool shown) { handleStatusBarVisibleChanged (shown); };
    o.onStatusBarItemChanged = [this] (int item, bool shown) { handleStatusBarItemChanged (item, shown); };
    o.onSourceEnabledChanged = [this] (int source, bool on) { handleSourceEnabledChanged (source, on); };
    o.onSourceGainChanged = [this] (int source, float gain) { handleSourceGainChanged (source, gain); };
    o.onInputDeviceChanged = [this] (const juce::String& name) { handleInputDeviceChanged (name); };
    o.onInputMonoChanged = [this] (bool mono) { handleInputMonoChanged (mono); };
    o.onMidiInputEnabledChanged = [this] (const juce::String& id, bool on) { handleMidiInputEnabledChanged (id, on); };
    o.onCopyRecordingToClipboardChanged = [this] (bool on) { handleCopyToClipboardChanged (on); };
    o.onRecClipSecondsChanged = [this] (int seconds) { handleRecClipSecondsChanged (seconds); };
    o.onRecBitDepthChanged = [this] (int bits) { handleRecBitDepthChanged (bits); };
    o.onVideoResChanged = [this] (int resolution) { handleVideoResChanged (resolution); };
    o.onVideoFpsChanged = [this] (int fps) { handleVideoFpsChanged (fps); };
    o.onVideoFormatChanged = [this] (int format) { handleVideoFormatChanged (format); };
    o.onVideoMaxSizeChanged = [this] (int megabytes) { handleVideoMaxSizeChanged (megabytes); };
    o.onVideoTargetSecondsChanged = [this] (int seconds) { handleVideoTargetSecondsChanged (seconds); };
    o.onCaptureSyncMsChanged = [this] (int ms) { handleCaptureSyncMsChanged (ms); };
    o.onNoteFontChanged = [this] (const juce::String& family) { handleNoteFontChanged (family); };
    o.onUiSizeChanged = [this] (int size) { handleUiSizeChanged (size); };
    o.onCanvasGutterChanged = [this] (int px) { handleCanvasGutterChanged (px); };

    // The Recording page's commands (EditorRecording.cpp); a clip from the panel opens its folder.
    o.onRecordClicked = [this] { toggleAudioRecording(); };
    o.onGrabClip = [this] { return grabClip(); };
    o.onClipSaved = [this] (juce::File file) { handleClipSaved (file, true); };
    o.onChooseRecordingsFolder = [this] { chooseRecordingsFolder(); };
    o.onRevealRecordingsFolder = [this] { revealRecordingsFolder(); };
    o.onRecordVideoClicked = [this] { toggleVideoRecording(); };
    o.onChooseVideoFolder = [this] { chooseVideoFolder(); };
    o.onRevealVideoFolder = [this] { revealVideoFolder(); };

    o.onCheckForUpdates = [this] { checkForUpdatesNow(); };
    o.onClose = [this] { closeOptionsWindow(); };

    processor.autoUpdater.onUpdateFound = [this] { handleUpdateFound(); };
    processor.autoUpdater.onNoUpdate = [this] { handleUpdateCheckDone(); };
    processor.autoUpdater.onError = [this] { handleUpdateCheckDone(); };
}

void AudioPluginAudioProcessorEditor::clearSettingsHandlers()
{
    auto& o = optionsPanel;
    o.onThemeModeChanged = nullptr;
    o.onSavedAccentsChanged = nullptr;
    o.onAccentColourChanged = nullptr;
    o.onCanvasBgColourChanged = nullptr;
    o.onCanvasBgImageChanged = nullptr;
    o.onCanvasBgFitChanged = nullptr;
    o.onCanvasBgDimChanged = nullptr;
    o.onGlowEnabledChanged = nullptr;
    o.onGlowAmountChanged = nullptr;
    o.onGlobalFontChanged = nullptr;
    o.onVizColorMapChanged = nullptr;
    o.onHardwareMidiOutChanged = nullptr;
    o.onSustainEnabledChanged = nullptr;
    o.onStatusBarVisibleChanged = nullptr;
    o.onStatusBarItemChanged = nullptr;
    o.onSourceEnabledChanged = nullptr;
    o.onSourceGainChanged = nullptr;
    o.onInputDeviceChanged = nullptr;
    o.onInputMonoChanged = nullptr;
    o.onMidiInputEnabledChanged = nullptr;
    o.onCopyRecordingToClipboardChanged = nullptr;
    o.onRecClipSecondsChanged = nullptr;
    o.onRecBitDepthChanged = nullptr;
    o.onVideoResChanged = nullptr;
    o.onVideoFpsChanged = nullptr;
    o.onVideoFormatChanged = nullptr;
    o.onVideoMaxSizeChanged = nullptr;
    o.onVideoTargetSecondsChanged = nullptr;
    o.onCaptureSyncMsChanged = nullptr;
    o.onNoteFontChanged = nullptr;
    o.onUiSizeChanged = nullptr;
    o.onCanvasGutterChanged = nullptr;
    o.onRecordClicked = nullptr;
    o.onGrabClip = nullptr;
    o.onClipSaved = nullptr;
    o.onChooseRecordingsFolder = nullptr;
    o.onRevealRecordingsFolder = nullptr;
    o.onRecordVideoClicked = nullptr;
    o.onChooseVideoFolder = nullptr;
    o.onRevealVideoFolder = nullptr;
    o.onCheckForUpdates = nullptr;
    o.onClose = nullptr;
}

void AudioPluginAudioProcessorEditor::saveLayoutNow()
{
    if (canvas != nullptr)
        canvas->saveLayout();
}

//==============================================================================
// Look.
void AudioPluginAudioProcessorEditor::handleThemeModeChanged (int mode)
{
    processor.themeMode = mode;
    applyTheme (mode, processor.accentColour);
    refreshLookAndFeel();
    saveLayoutNow();
}

void AudioPluginAudioProcessorEditor::handleSavedAccentsChanged (const std::vector<juce::uint32>& accents)
{
    processor.savedAccents = accents;
    processor.savePrefs (ProcessorState::PrefsKey::savedAccents);
}

void AudioPluginAudioProcessorEditor::handleAccentColourChanged (juce::uint32 argb)
{
    processor.accentColour = argb;
    applyTheme (processor.themeMode, argb);
    refreshLookAndFeel();
    saveLayoutNow();
}

void AudioPluginAudioProcessorEditor::handleCanvasBgColourChanged (juce::uint32 argb)
{
    processor.canvasBgColour = argb;
    repaint();
    saveLayoutNow();
}

void AudioPluginAudioProcessorEditor::handleCanvasBgImageChanged (const juce::String& path)
{
    processor.canvasBgImage = path;
    repaint();
    saveLayoutNow();
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::handleCanvasBgFitChanged (int fit)
{
    processor.canvasBgFit = fit;
    repaint();
    saveLayoutNow();
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::handleCanvasBgDimChanged (float dim)
{
    processor.canvasBgDim = dim;
    repaint();
    saveLayoutNow();
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::handleGlowEnabledChanged (bool on)
{
    ThemePalette::globalGlowEnabled = on;
    processor.glowEnabled = on;
    adoptThemeInForce();
    applyGlobalGlow();
    repaint();
    saveLayoutNow();
    processor.savePrefs (ProcessorState::PrefsKey::glowEnabled);
}

void AudioPluginAudioProcessorEditor::handleGlowAmountChanged (float amount)
{
    // Stored as the widgets use it, so that prefs.xml and every widget agree.
    const auto clamped = clampGlowAmount (amount);
    ThemePalette::globalGlowAmount = clamped;
    processor.glowAmount = clamped;
    adoptThemeInForce();
    applyGlobalGlow();
    processor.savePrefs (ProcessorState::PrefsKey::glowAmount);
    repaint();
    saveLayoutNow();
}

void AudioPluginAudioProcessorEditor::applyGlobalGlow()
{
    if (canvas != nullptr && ! canvas->frames.isEmpty())
    {
        // A widget whose glow already matches is left alone (setGlow compares and repaints).
        for (auto* frame : canvas->frames)
            if (auto* widget = frame->getWidget())
                widget->setGlow (processor.glowEnabled, clampGlowAmount (processor.glowAmount));

        canvas->repaint();
        if (canvas->onLayoutEdited)
            canvas->onLayoutEdited();
    }

    scheduleLayoutSave();
}

void AudioPluginAudioProcessorEditor::handleGlobalFontChanged (const juce::String& family)
{
    processor.globalFont = family;
    setInterfaceFontName (family);
    refreshLookAndFeel();
    processor.savePrefs (ProcessorState::PrefsKey::globalFont);
}

void AudioPluginAudioProcessorEditor::handleMidiInputEnabledChanged (const juce::String& identifier, bool enabled)
{
    // The frame timer leaves an input the user turned off alone, now and after a restart.
    ProcessorState::noteMidiInputTurnedOff (processor.midiInputsTurnedOff, identifier, ! enabled);
    refreshMidiInputState();
}

void AudioPluginAudioProcessorEditor::handleVizColorMapChanged (int index)
{
    // Anything below the first map is "Per widget", which the canvas and the layout keep as -1.
    index = juce::jmax (-1, index);
    processor.vizColorMap = index;
    if (canvas != nullptr)
        canvas->setColorMap (index);
}

void AudioPluginAudioProcessorEditor::handleNoteFontChanged (const juce::String& family)
{
    noteFont = family;
    setNoteFontName (family);
    refreshLookAndFeel();
    saveLayoutNow();
}

void AudioPluginAudioProcessorEditor::handleUiSizeChanged (int size)
{
    uiSize = juce::jlimit (0, 2, size);
    uiScale = EditorLayout::uiScaleForSize (uiSize);
    refreshLookAndFeel();
    saveLayoutNow();
}

void AudioPluginAudioProcessorEditor::handleCanvasGutterChanged (int px)
{
    if (canvas != nullptr)
        canvas->setGutter (px);
    saveLayoutNow();
}

//==============================================================================
// Devices and sources.
void AudioPluginAudioProcessorEditor::handleHardwareMidiOutChanged (const juce::String& identifier)
{
    processor.hardwareMidiOut.open (identifier);
    processor.hardwareMidiOutId = identifier;
    // The instrument button names the port while the sound goes out through it.
    refreshInstrumentButton();
}

void AudioPluginAudioProcessorEditor::handleSustainEnabledChanged (bool on)
{
    // The panel's own switch was the source of the change and stays as it is.
    processor.sustainEnabled.store (on);
    statusBar.setSustainState (on);
    if (canvas != nullptr)
        canvas->repaint();
}

void AudioPluginAudioProcessorEditor::handleStatusBarSustainToggled (bool on)
{
    processor.sustainEnabled.store (on);
    statusBar.setSustainState (on);
    optionsPanel.setSustainEnabled (on);
    if (canvas != nullptr)
        canvas->repaint();
}

void AudioPluginAudioProcessorEditor::handleSourceEnabledChanged (int source, bool on)
{
    switch (source)
    {
        case CaptureMixer::appSlot:     processor.captureMixer.setActive (CaptureMixer::appSlot, on); break;
        case CaptureMixer::desktopSlot: processor.enableDesktopCapture (on); break;
        case CaptureMixer::inputSlot:   processor.enableAudioInput (on); break;
        default: break;
    }

    scheduleLayoutSave();
}

void AudioPluginAudioProcessorEditor::handleSourceGainChanged (int source, float gain)
{
    if (source >= 0 && source < CaptureMixer::numSlots)
        processor.captureMixer.setGain (source, gain);

    scheduleLayoutSave();
}

void AudioPluginAudioProcessorEditor::handleInputDeviceChanged (const juce::String& name)
{
    processor.setInputDevice (name);
}

void AudioPluginAudioProcessorEditor::handleInputMonoChanged (bool mono)
{
    processor.inputMono = mono;
    processor.inputTap.mono.store (mono);
    scheduleLayoutSave();
}

void AudioPluginAudioProcessorEditor::setSynthVolume (float volume)
{
    processor.synth.masterGain.store (volume);
    scheduleLayoutSave();
}

//==============================================================================
// Status bar.
void AudioPluginAudioProcessorEditor::handleStatusBarVisibleChanged (bool shown)
{
    processor.statusBarVisible = shown;
    resized();
}

void AudioPluginAudioProcessorEditor::handleStatusBarItemChanged (int item, bool shown)
{
    if (item < 0 || item >= (int) processor.statusBarItem.size())
        return;

    processor.statusBarItem[(size_t) item] = shown;
    statusBar.setItemVisible (item, shown);
}

//==============================================================================
// Recording.
void AudioPluginAudioProcessorEditor::handleCopyToClipboardChanged (bool on)
{
    processor.copyRecordingToClipboard = on;
}

void AudioPluginAudioProcessorEditor::handleRecClipSecondsChanged (int seconds)
{
    processor.audioRecorder.clipSeconds = juce::jlimit (minClipSeconds, maxClipSeconds, seconds);
}

void AudioPluginAudioProcessorEditor::handleRecBitDepthChanged (int bits)
{
    processor.audioRecorder.bitDepth = bits;
}

void AudioPluginAudioProcessorEditor::handleVideoResChanged (int resolution)
{
    processor.videoRes = resolution;
}

void AudioPluginAudioProcessorEditor::handleVideoFpsChanged (int fps)
{
    processor.videoFps = fps;
}

void AudioPluginAudioProcessorEditor::handleVideoFormatChanged (int format)
{
    processor.videoFormat = format;
}

void AudioPluginAudioProcessorEditor::handleVideoMaxSizeChanged (int megabytes)
{
    processor.videoMaxSizeMB = juce::jmax (0, megabytes);
}

void AudioPluginAudioProcessorEditor::handleVideoTargetSecondsChanged (int seconds)
{
    processor.videoTargetSeconds = seconds < 2 ? 1 : seconds;
}

void AudioPluginAudioProcessorEditor::handleCaptureSyncMsChanged (int ms)
{
    processor.captureSyncMs.store (ms);
}
