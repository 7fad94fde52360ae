// The options window: what the editor pushes into its panel before showing it, the window
// itself, and the update check behind the panel's update button.
#include "editor/PluginEditor.h"

#include "editor/MidiOutputDevices.h"
#include "editor/StandaloneHooks.h"
#include "engine/PluginProcessor.h"
#include "ui/FontRegistry.h"

namespace
{
    constexpr int optionsWidth = 820, optionsHeight = 640;
    constexpr int minOptionsWidth = 620, minOptionsHeight = 480, maxOptionsWidth = 1100, maxOptionsHeight = 1000;

    // The face note and chord labels really use when no note font is chosen: the interface font
    // when one is chosen, else the embedded mono face.
    juce::String getShownNoteFont (const juce::String& noteFont)
    {
        if (noteFont.isNotEmpty())
            return noteFont;

        if (getInterfaceFontName().isNotEmpty())
            return getInterfaceFontName();

        return getMonoFamilyName();
    }
}

void AudioPluginAudioProcessorEditor::pushOptionsValues (OptionsPanel& panel)
{
    auto& p = processor;

    panel.setSavedAccents (p.savedAccents);
    panel.setTheme (p.themeMode, p.accentColour);
    panel.setCanvasBgColour (p.canvasBgColour);
    panel.setCanvasBackdrop (p.canvasBgImage, p.canvasBgFit, p.canvasBgDim);
    panel.setGlow (p.glowEnabled, p.glowAmount);
    panel.setVizColorMap (p.vizColorMap);
    panel.setGlobalFont (p.globalFont.isNotEmpty() ? p.globalFont : getSansFamilyName());

    juce::StringArray outNames, outIds;
    for (const auto& device : MidiOutputDevices::getAvailableDevices())
    {
        outNames.add (device.name);
        outIds.add (device.identifier);
    }
    panel.setMidiOutputs (outNames, outIds, p.hardwareMidiOutId);

    panel.setSustainEnabled (p.sustainEnabled.load());
    panel.setNoteFont (getShownNoteFont (noteFont));
    panel.setUiSize (uiSize);
    panel.setCanvasGutter (canvas != nullptr ? canvas->gutter : 0);

    auto* deviceManager = getStandaloneDeviceManager != nullptr ? getStandaloneDeviceManager() : nullptr;
    panel.setDeviceManager (deviceManager);

    panel.setVideoAvailable (isVideoAvailable());
    panel.setVideoSettings (p.videoRes, p.videoFps, p.videoFormat, p.getVideoFolder().getFullPathName());
    panel.setVideoSizeLimit (p.videoMaxSizeMB, p.videoTargetSeconds);
    panel.setVideoRecording (p.videoRecording.load());
    panel.setCaptureSyncMs (p.captureSyncMs.load());
    panel.setMetronomeSettings (&p.metronome, ! isStandalone());
    panel.updatePageVisibility();
    panel.resized();

    const auto& mixer = p.captureMixer;
    std::vector<SourceRow> rows;
    const std::pair<const char*, int> sources[] = {
        { "App audio (synth)", CaptureMixer::appSlot },
        { "Desktop audio", CaptureMixer::desktopSlot },
        { "Microphone / audio input", CaptureMixer::inputSlot },
    };
    for (const auto& [name, slot] : sources)
        rows.push_back ({ name, slot, mixer.isActive (slot), true, mixer.getGain (slot) });
    panel.setSources (rows);

    juce::StringArray inputNames;
    if (deviceManager != nullptr)
    {
        if (auto* type = deviceManager->getCurrentDeviceTypeObject())
        {
            type->scanForDevices();
            inputNames = type->getDeviceNames (true);
        }
    }
    panel.setInputDevices (inputNames, p.inputDevice.get());
    panel.setInputMono (p.inputMono);

    panel.setAudioRecording (p.audioRecorder.isRecording());
    panel.setClipSettings ((int) p.audioRecorder.clipSeconds, p.audioRecorder.bitDepth,
                           p.audioRecorder.getFolder().getFullPathName());
    panel.setCopyRecordingToClipboard (p.copyRecordingToClipboard);

    std::array<bool, 6> items {};
    for (size_t i = 0; i < items.size() && i < p.statusBarItem.size(); ++i)
        items[i] = p.statusBarItem[i];
    panel.setStatusBar (p.statusBarVisible, items);

    // The updater runs in the standalone only, so the plug-in shows no update button.
    panel.setUpdateState (isStandalone(), updateAvailable);
}

void AudioPluginAudioProcessorEditor::openOptionsWindow()
{
    pushOptionsValues (optionsPanel);

    if (optionsWindow != nullptr)
    {
        optionsWindow->toFront (true);
        return;
    }

    optionsPanel.setVisible (true);

    auto window = std::make_unique<OptionsWindow> ("Options", ThemePalette::popupBackground,
                                                   juce::DocumentWindow::closeButton, true);
    window->setUsingNativeTitleBar (true);

    auto& shared = getSharedLookAndFeel();
    if (&window->getLookAndFeel() != &shared)
        window->setLookAndFeel (&shared);

    window->setContentNonOwned (&optionsPanel, false);
    window->getTooltips().setLookAndFeel (&lookAndFeel);
    window->onPaint = [this] { ownTheme.applyIfDifferent(); };
    window->setResizable (true, false);
    window->setResizeLimits (minOptionsWidth, minOptionsHeight, maxOptionsWidth, maxOptionsHeight);
    window->centreWithSize (optionsWidth, optionsHeight);
    window->setVisible (true);
    window->onClose = [this] { closeOptionsWindow(); };
    optionsWindow = std::move (window);
}

void AudioPluginAudioProcessorEditor::closeOptionsWindow()
{
    // Taken out first: the window may be the caller (its close button).
    auto window = std::move (optionsWindow);
    window.reset();
}

//==============================================================================
void AudioPluginAudioProcessorEditor::checkForUpdatesNow()
{
    if (processor.autoUpdater.isInitialised())
    {
        processor.autoUpdater.checkNow();
        return;
    }

    // A build without a feed runs no check, so no answer would ever come back: the button is
    // usable again at once and the user is told why nothing happens.
    optionsPanel.resetUpdateButton();

    UpdateNotice notice;
    notice.kind = UpdateNotice::Kind::checksOff;
    if (presentUpdateNotice != nullptr)
        presentUpdateNotice (notice);
}

void AudioPluginAudioProcessorEditor::handleUpdateFound()
{
    updateAvailable = true;
    optionsPanel.setUpdateState (true, true);
}

void AudioPluginAudioProcessorEditor::handleUpdateCheckDone()
{
    optionsPanel.resetUpdateButton();
}
