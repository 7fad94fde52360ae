// The header's source buttons and selectors kept in step with the processor and the standalone's
// device manager, the handlers installed on the processor's instruments (a failed plug-in load is
// told in a toast), and the window that shows a hosted plug-in's own editor, or JUCE's generic one
// for a plug-in without.
#include "editor/PluginEditor.h"

#include "editor/MidiInputChoices.h"
#include "editor/PluginScanSummary.h"
#include "editor/SourceControls.h"
#include "engine/hosting/InstrumentChoices.h"

#include <utility>

namespace
{
    using namespace SourceControls;

    void setTextIfChanged (juce::Button& button, const juce::String& text)
    {
        if (button.getButtonText() == text)
            return;

        button.setButtonText (text);
        button.repaint();
    }

    juce::String instrumentLoadFailureText (const juce::String& id, const juce::String& why)
    {
        return "Could not load " + SampledInstrument::getDisplayName (id) + (why.isNotEmpty() ? ": " + why : juce::String());
    }
}

//==============================================================================
void AudioPluginAudioProcessorEditor::installSourceHandlers()
{
    sourceSelector.onChange = [this] (int index) { setSourceMode (index); };
    pluginModeSelector.onChange = [this] (int index) { setPluginMode (index); };
    pluginButton.onClick = [this] { showPluginMenu(); };
    instrumentButton.onClick = [this] { showInstrumentMenu(); };
    openPluginButton.onClick = [this] { openHostedPluginWindow(); };
    scanButton.onClick = [this] { startQuickScan(); };
    midiInButton.onClick = [this] { showMidiInputMenu(); };
    audioButton.onClick = [this] { showAudioDeviceMenu(); };
    moreButton.onClick = [this] { showMoreMenu(); };

    processor.sampledInstrument.onLoaded = [this] (const juce::String& id, bool ok)
    {
        refreshInstrumentButton();
        // The built-in synthesizer goes on playing; the user is told why their choice does not.
        if (! ok)
            recordOverlay.showToast (instrumentLoadFailureText (id, processor.sampledInstrument.getLoadFailure()));
    };
    // A load that failed before this editor opened (as the program started, say) is told once it shows.
    if (processor.sampledInstrument.getLoadFailure().isNotEmpty())
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<AudioPluginAudioProcessorEditor> (this)]
        {
            if (auto* editor = safe.getComponent())
            {
                const auto& instrument = editor->processor.sampledInstrument;
                if (instrument.getLoadFailure().isNotEmpty())
                    editor->recordOverlay.showToast (instrumentLoadFailureText (instrument.getCurrentId(), instrument.getLoadFailure()));
            }
        });
    auto& host = processor.externalInstrument;
    host.onScanFinished = [this] { handleScanFinished(); };
    host.onPluginLoaded = [this] { handlePluginLoaded(); };
    host.onPluginWillUnload = [this] { closeHostedPluginWindow(); };
    host.onPluginLoadFailed = [this] { handlePluginLoadFailed(); };
    host.onScanProgress = [this] (int done, int total) { handleScanProgress (done, total); };
    host.onPluginListChanged = [this] { refreshPluginList(); };

    // A load or restore that failed before this editor opened (at start-up, or in a host while
    // the editor was closed) is told once the editor is on screen.
    juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr)
            safe->handlePluginLoadFailed();
    });

    // The installed instruments are found by themselves once the scanner is there, until a scan
    // has finished.
    if (host.isScannerAvailable() && ! host.isScanCompleted())
        host.startPluginScan (fastScan);

    refreshSourceButtons();
}

//==============================================================================
void AudioPluginAudioProcessorEditor::setSourceMode (int mode)
{
    sourceMode = mode;
    refreshSourceButtons();
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::setPluginMode (int mode)
{
    pluginMode = mode;
    refreshSourceButtons();
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::startQuickScan()
{
    startUserScan (fastScan);
}

void AudioPluginAudioProcessorEditor::startUserScan (int mode)
{
    // Set first: a scan with nothing new to describe finishes inside the call.
    userScanPending = true;
    processor.externalInstrument.startPluginScan (mode);
}

void AudioPluginAudioProcessorEditor::handleScanFinished()
{
    refreshPluginList();

    // A scan the user asked for answers with what it found and what it left out; the scan an
    // editor starts by itself on first use stays quiet.
    if (! std::exchange (userScanPending, false))
        return;

    auto& host = processor.externalInstrument;
    const auto leftOut = PluginScanSummary::findLeftOut (host.getKnownPluginList().getTypes(),
                                                         host.getKnownPluginList().getBlacklistedFiles(),
                                                         host.getNotRespondingFiles());
    recordOverlay.showToast (PluginScanSummary::describe (pluginTypes.size(), leftOut),
                             leftOut.empty() ? Toast::Kind::done : Toast::Kind::problem);
}

//==============================================================================
void AudioPluginAudioProcessorEditor::refreshSourceButtons()
{
    const auto select = [] (SegmentedControl& selector, int value)
    {
        const auto index = juce::jlimit (0, juce::jmax (0, selector.getNumSegments() - 1), value);
        if (selector.getSelectedIndex() == index)
            return;

        selector.setSelectedIndex (index, false);
        selector.repaint();
    };

    select (sourceSelector, sourceMode);
    select (pluginModeSelector, pluginMode);

    // A hardware output the user chose stays the sound source until another is picked.
    const bool keepMidiOut = processor.soundSource.load() == SoundSource::hardwareMidiOut
                             && processor.hardwareMidiOutId.isNotEmpty();
    if (pluginMode == 1)
        processor.soundSource.store (SoundSource::hostedPlugin);
    else if (! keepMidiOut)
        processor.soundSource.store (SoundSource::internalInstrument);

    refreshPluginList();
    refreshMidiInputState();

    auto* manager = findDeviceManager();
    const auto output = manager != nullptr ? manager->getAudioDeviceSetup().outputDeviceName : juce::String();
    setTextIfChanged (audioButton, output.isNotEmpty() ? output : juce::String ("Audio"));

    refreshInstrumentButton();
    resized();
}

void AudioPluginAudioProcessorEditor::refreshMidiInputState()
{
    auto* manager = findDeviceManager();
    juce::String midiText ("MIDI in");
    juce::StringArray enabled;
    if (manager != nullptr)
    {
        auto& choices = MidiInputChoices::getDefault();
        for (const auto& device : choices.getAvailableDevices())
            if (choices.isEnabled (*manager, device.identifier))
                enabled.add (device.name);

        if (enabled.size() == 1)
            midiText = enabled[0];
        else if (enabled.size() > 1)
            midiText = juce::String (enabled.size()) + " MIDI in";
    }
    setTextIfChanged (midiInButton, midiText);

    // In a host the notes come from its MIDI track, which is always there.
    midiInputOpen = manager == nullptr || ! enabled.isEmpty();
    midiInButton.setDotColour (getMidiInDotColour());
    statusBar.setMidiInputOpen (midiInputOpen);
}

juce::Colour AudioPluginAudioProcessorEditor::getMidiInDotColour() const
{
    return midiInputOpen ? juce::Colour (EditorLayout::sourceDotColour) : ThemePalette::textFaint;
}

void AudioPluginAudioProcessorEditor::refreshPluginList()
{
    pluginTypes = InstrumentChoices::forMenus (processor.externalInstrument.getInstrumentTypes());
    const auto loadedName = processor.externalInstrument.getLoadedPluginName();
    setTextIfChanged (pluginButton, loadedName.isNotEmpty() ? loadedName : juce::String ("Select plugin"));
}

void AudioPluginAudioProcessorEditor::refreshInstrumentButton()
{
    juce::String text ("Synth");

    if (processor.soundSource.load() == SoundSource::hardwareMidiOut && processor.hardwareMidiOutId.isNotEmpty())
    {
        text = midiOutText (processor);
    }
    else
    {
        // What plays, as the instrument menu ticks it: a stored choice whose files are missing
        // or failed to load leaves the built-in synthesizer playing, and the button says so.
        const auto sounding = getSoundingInstrumentId();
        if (sounding != SampledInstrument::builtInSynthId)
            text = SampledInstrument::getDisplayName (sounding);

        if (processor.sampledInstrument.isLoading())
            text += juce::String::fromUTF8 (" \xe2\x80\xa6");
    }

    setTextIfChanged (instrumentButton, text);
}

juce::String AudioPluginAudioProcessorEditor::getSoundingInstrumentId() const
{
    const auto& sampled = processor.sampledInstrument;
    if (sampled.isReady() || sampled.isLoading())
        if (const auto id = sampled.getCurrentId(); id.isNotEmpty())
            return id;

    return SampledInstrument::builtInSynthId;
}

void AudioPluginAudioProcessorEditor::handlePluginLoaded()
{
    refreshPluginList();
    refreshInstrumentButton();
    resized();
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::handlePluginLoadFailed()
{
    // The old plug-in went before the new one failed: the button and Open show that nothing is
    // loaded now, and the toast says what failed.
    refreshPluginList();
    resized();

    const auto failure = processor.externalInstrument.takeLoadFailure();
    if (failure.isNotEmpty())
        recordOverlay.showToast (failure, Toast::Kind::problem);
}

void AudioPluginAudioProcessorEditor::handleScanProgress (int done, int total)
{
    scanDone = done;
    scanTotal = total;

    if (total > 0 && done < total)
    {
        setTextIfChanged (scanButton, juce::String (done) + "/" + juce::String (total));
        scanButton.setEnabled (false);
    }
    else
    {
        scanDone = 0;
        scanTotal = 0;
        setTextIfChanged (scanButton, "Scan");
        scanButton.setEnabled (true);
    }

    const bool running = scanTotal > 0;
    const int known = processor.externalInstrument.getKnownPluginList().getNumTypes();
    if (! running || known != lastPluginTypeCount)
    {
        lastPluginTypeCount = known;
        refreshPluginList();
    }

    refreshInstrumentButton();
    resized();
}

//==============================================================================
void AudioPluginAudioProcessorEditor::openHostedPluginWindow()
{
    auto* instance = processor.externalInstrument.getPluginInstance();
    if (instance == nullptr)
        return;

    if (hostedPluginWindow != nullptr)
    {
        hostedPluginWindow->toFront (true);
        return;
    }

    // A plug-in without an editor of its own (or whose editor fails to appear) gets JUCE's
    // generic one, so that its parameters can still be reached.
    juce::AudioProcessorEditor* pluginEditor = instance->hasEditor() ? instance->createEditorIfNeeded() : nullptr;
    if (pluginEditor == nullptr)
        pluginEditor = new juce::GenericAudioProcessorEditor (*instance);

    hostedPluginWindow = std::make_unique<HostedPluginWindow> (instance->getName(), pluginEditor);
    hostedPluginWindow->onClose = [this] { closeHostedPluginWindow(); };
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::closeHostedPluginWindow()
{
    hostedPluginWindow.reset();
}
