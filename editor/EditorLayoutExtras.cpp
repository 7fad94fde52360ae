// The editor's part of every layout document: the look and source attributes on the root and,
// in the standalone, the Audio element with the sources, gains and the hosted plug-in.
#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"
#include "ui/FontRegistry.h"
#include "layouts/LayoutFiles.h"
#include "ui/ThemePalette.h"

namespace
{
    // What the processor's own state holds of a look: the theme, backdrop, colour map and sound.
    void keepProcessorHeldValues (LayoutLook& look, const LayoutLook& processorLook)
    {
        look.themeMode = processorLook.themeMode;
        look.accentColour = processorLook.accentColour;
        look.canvasBgColour = processorLook.canvasBgColour;
        look.canvasBgImage = processorLook.canvasBgImage;
        look.canvasBgFit = processorLook.canvasBgFit;
        look.canvasBgDim = processorLook.canvasBgDim;
        look.vizColorMap = processorLook.vizColorMap;
        look.internalInstrument = processorLook.internalInstrument;
        look.pluginMode = processorLook.pluginMode;
    }
}

LayoutLook AudioPluginAudioProcessorEditor::getCurrentLayoutLook() const
{
    LayoutLook look;
    look.themeMode = processor.themeMode;
    look.accentColour = processor.accentColour;
    look.canvasBgColour = processor.canvasBgColour;
    look.canvasBgImage = processor.canvasBgImage;
    look.canvasBgFit = processor.canvasBgFit;
    look.canvasBgDim = (double) processor.canvasBgDim;
    look.vizColorMap = processor.vizColorMap;
    look.noteFont = noteFont;
    look.uiSize = uiSize;
    look.canvasGutter = canvas != nullptr ? canvas->gutter : 0;
    look.sourceMode = sourceMode;
    look.pluginMode = pluginMode;
    look.internalInstrument = processor.internalInstrument.get();
    look.aspectRatio = aspectRatio;
    return look;
}

LayoutAudio AudioPluginAudioProcessorEditor::getCurrentLayoutAudio() const
{
    const auto& mixer = processor.captureMixer;

    LayoutAudio audio;
    // The enabled flags as they are now: a source that failed to start is written as off.
    audio.appOn = mixer.isActive (CaptureMixer::appSlot);
    audio.desktopOn = mixer.isActive (CaptureMixer::desktopSlot);
    audio.inputOn = mixer.isActive (CaptureMixer::inputSlot);
    audio.appGain = mixer.getGain (CaptureMixer::appSlot);
    audio.desktopGain = mixer.getGain (CaptureMixer::desktopSlot);
    audio.inputGain = mixer.getGain (CaptureMixer::inputSlot);
    audio.synthVolume = processor.synth.masterGain.load();
    audio.inputMono = processor.inputMono;
    return audio;
}

void AudioPluginAudioProcessorEditor::writeLayoutExtras (juce::XmlElement& root, bool forFile)
{
    if (isStandalone())
    {
        auto* audio = root.createNewChildElement (LayoutKeys::audioTag);
        writeLayoutAudio (*audio, getCurrentLayoutAudio());

        // Only files carry the hosted plug-in: undo snapshots must never reload it.
        if (forFile)
            if (auto state = processor.externalInstrument.createStateXml())
                audio->addChildElement (state.release());
    }

    writeLayoutLook (root, getCurrentLayoutLook());
}

void AudioPluginAudioProcessorEditor::readLayoutExtras (juce::XmlElement& root)
{
    const auto current = getCurrentLayoutLook();
    auto look = readLayoutLook (root, current);

    // layout.xml is shared by every instance; a plug-in instance's own project state wins.
    if (keepRestoredLook)
        keepProcessorHeldValues (look, current);

    processor.themeMode = look.themeMode;
    processor.accentColour = look.accentColour;
    processor.canvasBgColour = look.canvasBgColour;
    processor.canvasBgImage = look.canvasBgImage;
    processor.canvasBgFit = look.canvasBgFit;
    processor.canvasBgDim = (float) look.canvasBgDim;
    processor.vizColorMap = look.vizColorMap;
    noteFont = look.noteFont;
    uiSize = look.uiSize;
    uiScale = EditorLayout::uiScaleForSize (uiSize);

    if (canvas != nullptr)
    {
        // The file is rewritten by whoever asked for the read, once all of it is applied.
        const juce::ScopedValueSetter<bool> noSave (canvas->readingLayout, true);
        canvas->setGutter (look.canvasGutter);
    }

    sourceMode = look.sourceMode;
    pluginMode = look.pluginMode;
    setAspectRatio (look.aspectRatio, false);

    processor.internalInstrument.set (look.internalInstrument);
    processor.reloadInternalInstrument();

    if (isStandalone())
        if (const auto* audioElement = root.getChildByName (LayoutKeys::audioTag))
            readLayoutAudioElement (*audioElement);

    applyTheme (processor.themeMode == 1 ? 1 : 0, processor.accentColour);
    ThemePalette::globalGlowEnabled = processor.glowEnabled;
    ThemePalette::globalGlowAmount = processor.glowAmount;
    adoptThemeInForce();
    setInterfaceFontName (processor.globalFont);
    setNoteFontName (noteFont);
    lookAndFeel.applyPalette();

    // Stored only: while a layout is read, each widget's own settings decide its map.
    if (canvas != nullptr)
        canvas->colorMapIndex = processor.vizColorMap;

    if (constructed)
    {
        refreshLookAndFeel();
        refreshHeader();
    }
    else
    {
        repaint();
    }
}

void AudioPluginAudioProcessorEditor::readLayoutAudioElement (const juce::XmlElement& audioElement)
{
    const auto audio = readLayoutAudio (audioElement, getCurrentLayoutAudio());
    auto& mixer = processor.captureMixer;

    // Gains and the mono switch first, so that sources start with them.
    mixer.setGain (CaptureMixer::appSlot, audio.appGain);
    mixer.setGain (CaptureMixer::desktopSlot, audio.desktopGain);
    mixer.setGain (CaptureMixer::inputSlot, audio.inputGain);
    processor.synth.masterGain.store (audio.synthVolume);
    processor.inputMono = audio.inputMono;
    processor.inputTap.mono.store (audio.inputMono);
    mixer.setActive (CaptureMixer::appSlot, audio.appOn);

    // The hosted instrument loads a plug-in named in a file only when the scan found that very
    // plug-in; one it cannot load yet (the list may not even be read) is kept with its state.
    if (const auto* hosted = audioElement.getChildByName (ExternalInstrument::stateTag))
    {
        if (hosted->getFirstChildElement() != nullptr)
        {
            processor.pendingExternalInstrument = std::make_unique<juce::XmlElement> (*hosted);
            processor.restoreExternalInstrument();
        }
    }

    // A layout the user picks may turn a capture source on, but one that runs is not stopped
    // behind their back: they turn it off where they turned it on.
    if (audio.desktopOn || ! (pickingLayout && mixer.isActive (CaptureMixer::desktopSlot)))
        processor.enableDesktopCapture (audio.desktopOn);
    if (audio.inputOn || ! (pickingLayout && mixer.isActive (CaptureMixer::inputSlot)))
        processor.enableAudioInput (audio.inputOn);
}

