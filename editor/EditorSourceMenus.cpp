// The header's plug-in, instrument, MIDI input, audio output and More menus and their results.
#include "editor/PluginEditor.h"

#include "editor/MidiInputChoices.h"
#include "editor/SourceControls.h"
#include "engine/hosting/InstrumentChoices.h"
#include "ui/DesktopUtilities.h"

namespace
{
    namespace MenuId
    {
        enum : int
        {
            placeholder = 1,
            openEditor = 2,
            scanFast = 3,
            scanThorough = 4,
            midiOut = 5,
            notResponding = 6,   // disabled: never a result
            notInstalled = 7,    // disabled: never a result
            internalSynth = 10,
            externalPlugin = 11,
            moreFullScreen = 1,
            moreSettings = 2,
            moreInternalSynth = 20,
            moreExternalPlugin = 21,
            moreOpenEditor = 30,
            moreScanFast = 31,
            moreScanThorough = 32,
            firstEntry = 100,
            firstMoreMidiInput = 200,
            firstMoreOutput = 300
        };
    }

    // The output device names of the manager's current type; a rescan first when asked.
    juce::StringArray outputDeviceNames (juce::AudioDeviceManager& manager, bool rescan)
    {
        auto* type = manager.getCurrentDeviceTypeObject();
        if (type == nullptr)
            return {};

        if (rescan)
            type->scanForDevices();

        return type->getDeviceNames (false);
    }

    bool inside (int index, int size) { return index >= 0 && index < size; }

    // The plug-ins whose scanner gave no answer in time, shown where the loadable ones are so
    // that the user sees why one is missing; they cannot be chosen.
    void addNotRespondingItems (juce::PopupMenu& menu, ExternalInstrument& host)
    {
        for (const auto& name : InstrumentChoices::notRespondingNames (host.getKnownPluginList().getTypes(),
                                                                       host.getNotRespondingFiles()))
            menu.addItem (MenuId::notResponding, name + " (not responding)", false);
    }

    using namespace SourceControls;
}

//==============================================================================
void AudioPluginAudioProcessorEditor::addScanMenuItems (juce::PopupMenu& menu, int fastId, int thoroughId) const
{
    menu.addSeparator();

    if (scanTotal > 0 && scanDone < scanTotal)
    {
        menu.addItem (fastId, "Scanning " + juce::String (scanDone) + "/" + juce::String (scanTotal) + "...", false);
        return;
    }

    menu.addItem (fastId, "Rescan plugins...");
    menu.addItem (thoroughId, "Scan all plugins (thorough)...");
}

juce::PopupMenu AudioPluginAudioProcessorEditor::createPluginMenu (const juce::Array<juce::PluginDescription>& types) const
{
    juce::PopupMenu menu;
    menu.addItem (MenuId::internalSynth, "Internal synth", true, pluginMode == 0);
    menu.addItem (MenuId::externalPlugin, "External plugin", true, pluginMode == 1);

    if (pluginMode != 1)
        return menu;

    menu.addSeparator();
    const auto loadedName = processor.externalInstrument.getLoadedPluginName();

    for (int i = 0; i < types.size(); ++i)
        menu.addItem (MenuId::firstEntry + i, types[i].name, true, loadedName.isNotEmpty() && types[i].name == loadedName);

    const bool scanning = scanTotal > 0 && scanDone < scanTotal;
    if (types.isEmpty() && ! scanning)
        menu.addItem (MenuId::placeholder, "No plugins found", false);

    addNotRespondingItems (menu, processor.externalInstrument);

    menu.addSeparator();
    menu.addItem (MenuId::openEditor, "Open plugin editor", processor.externalInstrument.hasLoadedPlugin());
    addScanMenuItems (menu, MenuId::scanFast, MenuId::scanThorough);
    return menu;
}

juce::PopupMenu AudioPluginAudioProcessorEditor::createInstrumentMenu (const std::vector<InternalInstrumentInfo>& instruments) const
{
    juce::PopupMenu menu;

    if (! pluginModeSelector.isVisible())
    {
        menu.addItem (MenuId::internalSynth, "Internal synth", true, pluginMode == 0);
        menu.addItem (MenuId::externalPlugin, "External plugin", true, pluginMode == 1);
        menu.addSeparator();
    }

    const bool toMidiOut = processor.soundSource.load() == SoundSource::hardwareMidiOut;
    const auto current = getSoundingInstrumentId();

    for (size_t i = 0; i < instruments.size(); ++i)
        menu.addItem (MenuId::firstEntry + (int) i, instruments[i].name, true, ! toMidiOut && instruments[i].id == current);

    // The instruments whose files are not there, and where the program looks for them.
    if (const auto missing = SampledInstrument::listMissingInstruments(); ! missing.empty())
    {
        menu.addSeparator();
        for (const auto& entry : missing)
            menu.addItem (MenuId::notInstalled, entry.name + " (not installed)", false);

        const auto folders = SampledInstrument::instrumentFolders();
        if (! folders.isEmpty())
            menu.addItem (MenuId::notInstalled, "Instrument files go in " + folders.getLast().getFullPathName(), false);
    }

    // A hardware output chosen on the Devices page (or stored with the state) is one more place
    // for the notes to go.
    if (processor.hardwareMidiOutId.isNotEmpty())
    {
        menu.addSeparator();
        menu.addItem (MenuId::midiOut, midiOutText (processor), true, toMidiOut);
    }

    return menu;
}

juce::PopupMenu AudioPluginAudioProcessorEditor::createMidiInputMenu (const juce::Array<juce::MidiDeviceInfo>& devices,
                                                                      juce::AudioDeviceManager* manager) const
{
    juce::PopupMenu menu;

    if (devices.isEmpty())
    {
        menu.addItem (MenuId::placeholder, "No MIDI inputs", false);
        return menu;
    }

    auto& choices = MidiInputChoices::getDefault();
    for (int i = 0; i < devices.size(); ++i)
        menu.addItem (MenuId::firstEntry + i, devices[i].name, manager != nullptr,
                      manager != nullptr && choices.isEnabled (*manager, devices[i].identifier));

    return menu;
}

juce::PopupMenu AudioPluginAudioProcessorEditor::createAudioDeviceMenu (juce::AudioDeviceManager* manager) const
{
    juce::PopupMenu menu;

    if (manager == nullptr)
    {
        menu.addItem (MenuId::placeholder, "Audio device is managed by the host", false);
        return menu;
    }

    const auto names = outputDeviceNames (*manager, true);
    const auto current = manager->getAudioDeviceSetup().outputDeviceName;
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (MenuId::firstEntry + i, names[i], true, names[i] == current);

    return menu;
}

juce::PopupMenu AudioPluginAudioProcessorEditor::createMoreMenu (const juce::Array<juce::PluginDescription>& types,
                                                                 const juce::Array<juce::MidiDeviceInfo>& devices,
                                                                 juce::AudioDeviceManager* manager) const
{
    juce::PopupMenu menu;

    if (isStandalone())
        menu.addItem (MenuId::moreFullScreen, isKioskMode (getTopLevelComponent()) ? "Exit full screen" : "Full screen");

    menu.addItem (MenuId::moreSettings, "Settings...");

    if (! compactSources)
        return menu;

    menu.addSeparator();

    if (sourceMode == Mode::plug)
    {
        menu.addItem (MenuId::moreInternalSynth, "Internal synth", true, pluginMode == 0);
        menu.addItem (MenuId::moreExternalPlugin, "External plugin", true, pluginMode == 1);

        if (pluginMode == 1)
        {
            menu.addSeparator();
            const auto loadedName = processor.externalInstrument.getLoadedPluginName();
            for (int i = 0; i < types.size(); ++i)
                menu.addItem (MenuId::firstEntry + i, types[i].name, true,
                              loadedName.isNotEmpty() && types[i].name == loadedName);
            addNotRespondingItems (menu, processor.externalInstrument);

            menu.addSeparator();
            menu.addItem (MenuId::moreOpenEditor, "Open plugin editor", processor.externalInstrument.hasLoadedPlugin());
            addScanMenuItems (menu, MenuId::moreScanFast, MenuId::moreScanThorough);
        }
    }
    else if (sourceMode == Mode::midi)
    {
        auto& choices = MidiInputChoices::getDefault();
        for (int i = 0; i < devices.size(); ++i)
            menu.addItem (MenuId::firstMoreMidiInput + i, devices[i].name, manager != nullptr,
                          manager != nullptr && choices.isEnabled (*manager, devices[i].identifier));
    }
    else if (sourceMode == Mode::audio && manager != nullptr)
    {
        const auto names = outputDeviceNames (*manager, true);
        const auto current = manager->getAudioDeviceSetup().outputDeviceName;
        for (int i = 0; i < names.size(); ++i)
            menu.addItem (MenuId::firstMoreOutput + i, names[i], true, names[i] == current);
    }

    return menu;
}

//==============================================================================
void AudioPluginAudioProcessorEditor::showPluginMenu()
{
    const auto types = pluginTypes;
    juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safe (this);
    showMenuReturningFocus (createPluginMenu (types), juce::PopupMenu::Options().withTargetComponent (&pluginButton), *this,
                                            [safe, types] (int id)
                                            {
                                                if (safe != nullptr)
                                                    safe->handlePluginMenuResult (id, types);
                                            });
}

void AudioPluginAudioProcessorEditor::showInstrumentMenu()
{
    const auto instruments = AudioPluginAudioProcessor::listInternalInstruments();
    juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safe (this);
    showMenuReturningFocus (createInstrumentMenu (instruments), juce::PopupMenu::Options().withTargetComponent (&instrumentButton), *this,
                                                      [safe, instruments] (int id)
                                                      {
                                                          if (safe != nullptr)
                                                              safe->handleInstrumentMenuResult (id, instruments);
                                                      });
}

void AudioPluginAudioProcessorEditor::showMidiInputMenu()
{
    const auto devices = MidiInputChoices::getDefault().getAvailableDevices();
    auto* manager = findDeviceManager();
    juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safe (this);
    showMenuReturningFocus (createMidiInputMenu (devices, manager), juce::PopupMenu::Options().withTargetComponent (&midiInButton), *this,
                                                          [safe, devices, manager] (int id)
                                                          {
                                                              if (safe != nullptr)
                                                                  safe->handleMidiInputMenuResult (id, devices, manager);
                                                          });
}

void AudioPluginAudioProcessorEditor::showAudioDeviceMenu()
{
    auto* manager = findDeviceManager();
    juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safe (this);
    showMenuReturningFocus (createAudioDeviceMenu (manager), juce::PopupMenu::Options().withTargetComponent (&audioButton), *this,
                                                   [safe, manager] (int id)
                                                   {
                                                       if (safe != nullptr)
                                                           safe->handleAudioDeviceMenuResult (id, manager);
                                                   });
}

void AudioPluginAudioProcessorEditor::showMoreMenu()
{
    const auto types = pluginTypes;
    const auto devices = MidiInputChoices::getDefault().getAvailableDevices();
    auto* manager = findDeviceManager();
    juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safe (this);
    showMenuReturningFocus (createMoreMenu (types, devices, manager), juce::PopupMenu::Options().withTargetComponent (&moreButton), *this,
                                                            [safe, types, devices, manager] (int id)
                                                            {
                                                                if (safe != nullptr)
                                                                    safe->handleMoreMenuResult (id, types, devices, manager);
                                                            });
}

//==============================================================================
void AudioPluginAudioProcessorEditor::handlePluginMenuResult (int id, const juce::Array<juce::PluginDescription>& types)
{
    switch (id)
    {
        case MenuId::internalSynth:
        case MenuId::externalPlugin:   setPluginMode (id - MenuId::internalSynth); return;
        case MenuId::openEditor:       openHostedPluginWindow(); return;
        case MenuId::scanFast:         startUserScan (fastScan); return;
        case MenuId::scanThorough:     startUserScan (thoroughScan); return;
        default: break;
    }

    // The entry the user saw, even if a scan changed the list while the menu was open.
    if (inside (id - MenuId::firstEntry, types.size()))
        processor.externalInstrument.loadPlugin (types.getReference (id - MenuId::firstEntry));
}

void AudioPluginAudioProcessorEditor::handleInstrumentMenuResult (int id, const std::vector<InternalInstrumentInfo>& instruments)
{
    if (id == MenuId::internalSynth || id == MenuId::externalPlugin)
    {
        setPluginMode (id - MenuId::internalSynth);
        return;
    }

    if (id == MenuId::midiOut)
    {
        if (processor.hardwareMidiOutId.isEmpty())
            return;

        pluginMode = 0;
        processor.soundSource.store (SoundSource::hardwareMidiOut);
        if (! processor.hardwareMidiOut.isOpen())
            processor.hardwareMidiOut.open (processor.hardwareMidiOutId);

        refreshSourceButtons();
        markLayoutChanged();
        return;
    }

    const auto index = id - MenuId::firstEntry;
    if (! inside (index, (int) instruments.size()))
        return;

    if (processor.soundSource.load() == SoundSource::hardwareMidiOut)
        processor.soundSource.store (SoundSource::internalInstrument);

    processor.setInternalInstrument (instruments[(size_t) index]);
    refreshSourceButtons();
    markLayoutChanged();
}

void AudioPluginAudioProcessorEditor::handleMidiInputMenuResult (int id, const juce::Array<juce::MidiDeviceInfo>& devices,
                                                                 juce::AudioDeviceManager* manager)
{
    const auto index = id - MenuId::firstEntry;
    if (manager == nullptr || ! inside (index, devices.size()))
        return;

    auto& choices = MidiInputChoices::getDefault();
    const auto& identifier = devices.getReference (index).identifier;
    const auto enable = ! choices.isEnabled (*manager, identifier);
    choices.setEnabled (*manager, identifier, enable);
    ProcessorState::noteMidiInputTurnedOff (processor.midiInputsTurnedOff, identifier, ! enable);
    refreshSourceButtons();
}

void AudioPluginAudioProcessorEditor::handleAudioDeviceMenuResult (int id, juce::AudioDeviceManager* manager)
{
    if (manager == nullptr || manager->getCurrentDeviceTypeObject() == nullptr)
        return;

    const auto names = outputDeviceNames (*manager, false);
    const auto index = id - MenuId::firstEntry;
    if (! inside (index, names.size()))
        return;

    auto setup = manager->getAudioDeviceSetup();
    setup.outputDeviceName = names[index];
    setup.useDefaultOutputChannels = true;
    // A device that does not open leaves the manager's own setup, which the button then shows.
    manager->setAudioDeviceSetup (setup, true);
    refreshSourceButtons();
}

void AudioPluginAudioProcessorEditor::handleMoreMenuResult (int id, const juce::Array<juce::PluginDescription>& types,
                                                            const juce::Array<juce::MidiDeviceInfo>& devices,
                                                            juce::AudioDeviceManager* manager)
{
    if (id >= MenuId::firstMoreOutput)
    {
        handleAudioDeviceMenuResult (id - MenuId::firstMoreOutput + MenuId::firstEntry, manager);
        return;
    }

    if (id >= MenuId::firstMoreMidiInput)
    {
        handleMidiInputMenuResult (id - MenuId::firstMoreMidiInput + MenuId::firstEntry, devices, manager);
        return;
    }

    if (id >= MenuId::firstEntry)
    {
        handlePluginMenuResult (id, types);
        return;
    }

    switch (id)
    {
        case MenuId::moreFullScreen:
            if (fullScreenButton.onClick)
                fullScreenButton.onClick();
            return;
        case MenuId::moreSettings:
            if (settingsButton.onClick)
                settingsButton.onClick();
            return;
        case MenuId::moreInternalSynth:
        case MenuId::moreExternalPlugin: setPluginMode (id - MenuId::moreInternalSynth); return;
        case MenuId::moreOpenEditor:     openHostedPluginWindow(); return;
        case MenuId::moreScanFast:       startUserScan (fastScan); return;
        case MenuId::moreScanThorough:   startUserScan (thoroughScan); return;
        default: return;
    }
}
