// The Devices page: the standalone's main audio device, the capture input, MIDI out, sustain, the
// MIDI inputs and the meter sources.
#include "options/OptionsPanel.h"

#include "canvas/WidgetMidiInputDevices.h"
#include "options/OptionsTexts.h"
#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

namespace
{
    constexpr int midiRowHeight = 26, sourceRowHeight = 30, maxListRows = 4;
    constexpr int narrowSplitWidth = 476, splitGap = 16;

    int listHeight (int rows, int rowHeight)
    {
        // Even an empty list keeps the height of one row, and from the fifth row on it scrolls.
        // With 26 px rows, 0 rows give 28 and 6 rows give 106; the extra 2 px hold the outline at
        // top and bottom.
        return juce::jlimit (1, maxListRows, rows) * rowHeight + 2;
    }

    void setUpList (juce::ListBox& list, int rowHeight)
    {
        list.setRowHeight (rowHeight);
        list.setOutlineThickness (1);
        list.getViewport()->setScrollBarThickness (8);
    }

    // Applies choice id (1..n) of the open device's rates or buffer sizes to the manager's setup;
    // a refused setup is ignored, since the refresh after it shows what the manager really uses.
    template <typename Value>
    void applyDeviceChoice (juce::AudioDeviceManager* manager, int id,
                            juce::Array<Value> (juce::AudioIODevice::*choices)(),
                            Value juce::AudioDeviceManager::AudioDeviceSetup::*field)
    {
        auto* device = manager != nullptr ? manager->getCurrentAudioDevice() : nullptr;
        if (device == nullptr)
            return;

        // The choices are read anew from the device, in the order in which refreshAudioDevices()
        // numbered them, so id 3 means values[2]. Id 0, a combo without a selection, is turned
        // away below.
        const auto values = (device->*choices)();
        if (id < 1 || id > values.size())
            return;

        // Starting from the current setup leaves its other fields as they are; only the one that
        // field points to is replaced.
        auto setup = manager->getAudioDeviceSetup();
        setup.*field = values[id - 1];
        manager->setAudioDeviceSetup (setup, true);
    }

    void fillCombo (juce::ComboBox& combo, const juce::StringArray& names)
    {
        combo.clear (juce::dontSendNotification);
        // Ids are positions plus one, because a combo box uses id 0 for "nothing selected". Empty
        // names are skipped but still use up their number: "A", "", "C" get the ids 1 and 3, so id
        // - 1 remains a valid index into the caller's arrays.
        for (int i = 0; i < names.size(); ++i)
            if (names[i].isNotEmpty())
                combo.addItem (names[i], i + 1);
    }
}

// Creates the page's controls and wires them up once. The callbacks to the owner are tested when
// they fire, not here, so they may be assigned after the page is built.
void OptionsPanel::buildDevicesPage()
{
    addRowLabel (inputLabel, "Input");
    inputCombo.setTextWhenNothingSelected ("Default input");
    inputCombo.onChange = [this]
    {
        // The id leads back to the name in inputDeviceNames, which setInputDevices() stores in the
        // same order as the combo's items.
        const auto id = inputCombo.getSelectedId();
        if (id >= 1 && id <= inputDeviceNames.size() && onInputDeviceChanged)
            onInputDeviceChanged (inputDeviceNames[id - 1]);
    };
    addControl (inputCombo);

    addRowLabel (monoLabel, "Mono");
    monoSwitch.setOn (true, false);
    monoSwitch.onChange = [this] (bool mono) { if (onInputMonoChanged) onInputMonoChanged (mono); };
    addControl (monoSwitch);

    addRowLabel (driverLabel, "Driver");
    driverCombo.onChange = [this] { selectDriver (driverCombo.getSelectedId()); };
    addControl (driverCombo);

    addRowLabel (outputLabel, "Output");
    outputCombo.onChange = [this] { applyOutputDevice(); };
    addControl (outputCombo);

    addRowLabel (rateLabel, "Rate");
    rateCombo.onChange = [this] { applyRate (rateCombo.getSelectedId()); };
    addControl (rateCombo);

    addRowLabel (bufferLabel, "Buffer");
    bufferCombo.onChange = [this] { applyBuffer (bufferCombo.getSelectedId()); };
    addControl (bufferCombo);

    addRowLabel (midiOutLabel, "MIDI out");
    midiOutCombo.setTextWhenNothingSelected ("No device");
    midiOutCombo.onChange = [this]
    {
        const auto id = midiOutCombo.getSelectedId();
        if (id >= 1 && id <= midiOutIds.size() && onHardwareMidiOutChanged)
            onHardwareMidiOutChanged (midiOutIds[id - 1]);
    };
    addControl (midiOutCombo);

    addRowLabel (sustainLabel, "Sustain");
    sustainSegments.setCompactStyle (false);
    sustainSegments.addItem ("Off");
    sustainSegments.addItem ("On");
    sustainSegments.onChange = [this] (int index) { if (onSustainEnabledChanged) onSustainEnabledChanged (index == 1); };
    addControl (sustainSegments);

    addRowLabel (midiHint, juce::String::fromUTF8 ("Keyboards connect automatically when plugged in \xe2\x80\x94 "
                                                   "toggle to choose which is active."));
    midiHint.setFont (getInterfaceFont (11.0f, 400));

    setUpList (midiInputList, midiRowHeight);
    // The panel itself is the model of the MIDI list, which is why getNumRows() and the item
    // methods below speak of MIDI inputs. The source list needs its own rows and components, hence
    // its separate model.
    midiInputList.setModel (this);
    addControl (midiInputList);

    sourceListModel = std::make_unique<AudioSourceListModel>();
    // The model needs the list box to refresh the rows after a toggle.
    sourceListModel->listBox = &sourceList;
    sourceListModel->onSourceToggled = [this] (int id, bool on) { if (onSourceEnabledChanged) onSourceEnabledChanged (id, on); };
    sourceListModel->onSourceGain = [this] (int id, float gain) { if (onSourceGainChanged) onSourceGainChanged (id, gain); };
    setUpList (sourceList, sourceRowHeight);
    sourceList.setModel (sourceListModel.get());
    addControl (sourceList);
}

//==============================================================================
void OptionsPanel::layoutDevicesPage (OptionsLayout::Cursor& cur)
{
    using namespace OptionsLayout;

    // Each call takes the next row from the cursor, so the order of the calls is the order on the
    // page.
    const auto labelled = [&cur] (juce::Label& label, juce::Component& control, int labelW, int controlW)
    {
        const auto [l, c] = placeLabelAndControl (cur.row(), labelW, controlW);
        label.setBounds (l);
        control.setBounds (c);
    };

    if (deviceManager != nullptr)
    {
        cur.beginSection ("Audio");
        labelled (inputLabel, inputCombo, 70, 300);

        {
            // The switch has a fixed size, so it is placed directly; x = 70 lines it up with the
            // combos, whose labels are 70 wide.
            const auto row = cur.row();
            monoLabel.setBounds (atLeft (row, 0, 70, labelHeight));
            monoSwitch.setBounds (atLeft (row, 70, 46, 24));
        }

        // This must be the same test as in showDevicesPage(), or the row would be left empty or
        // the driver combo shown without a place.
        if (deviceManager->getAvailableDeviceTypes().size() > 1)
            labelled (driverLabel, driverCombo, 70, 300);

        labelled (outputLabel, outputCombo, 70, 300);

        {
            const auto row = cur.row();
            juce::Rectangle<int> left, right;
            // The wide split needs 220 for the rate (70 + 150), 16 for the gap and 240 for the
            // buffer (60 + 180), which makes 476. Below that the two share the row evenly: a width
            // of 400 gives two halves of 192.
            if (row.getWidth() < narrowSplitWidth)
            {
                const auto half = (row.getWidth() - splitGap) / 2;
                left = row.withWidth (half);
                right = row.withTrimmedLeft (half + splitGap);
            }
            else
            {
                left = row.withWidth (220);
                right = row.withTrimmedLeft (220 + splitGap);
            }

            const auto [rl, rc] = placeLabelAndControl (left, 70, 150);
            rateLabel.setBounds (rl);
            rateCombo.setBounds (rc);
            const auto [bl, bc] = placeLabelAndControl (right, 60, 180);
            bufferLabel.setBounds (bl);
            bufferCombo.setBounds (bc);
        }
        cur.endSection();
    }

    cur.beginSection ("MIDI");
    labelled (midiOutLabel, midiOutCombo, 96, 300);
    labelled (sustainLabel, sustainSegments, 96, 120);
    // The hint and the input list need the manager, while MIDI out and sustain are laid out
    // without one too.
    if (deviceManager != nullptr)
    {
        midiHint.setBounds (cur.plainRow (22));
        midiInputList.setBounds (cur.plainRow (listHeight (midiInputNames.size(), midiRowHeight)));
    }
    cur.endSection();

    if (deviceManager != nullptr)
    {
        cur.beginSection ("Meter sources");
        // The height follows the number of sources, so whoever changes the rows must lay the page
        // out again, as setSources() does.
        sourceList.setBounds (cur.plainRow (listHeight ((int) sourceListModel->rows.size(), sourceRowHeight)));
        cur.endSection();
    }
}

void OptionsPanel::showDevicesPage (bool current)
{
    // Mirrors the conditions of layoutDevicesPage(): without a manager only MIDI out and sustain
    // appear, and on another page nothing does.
    const auto withManager = current && deviceManager != nullptr;

    for (auto* c : std::initializer_list<juce::Component*> { &midiOutLabel, &midiOutCombo, &sustainLabel, &sustainSegments })
        c->setVisible (current);

    for (auto* c : std::initializer_list<juce::Component*> { &inputLabel, &inputCombo, &monoLabel, &monoSwitch,
                                                             &outputLabel, &outputCombo, &rateLabel, &rateCombo,
                                                             &bufferLabel, &bufferCombo, &midiHint, &midiInputList,
                                                             &sourceList })
        c->setVisible (withManager);

    const auto driver = withManager && deviceManager->getAvailableDeviceTypes().size() > 1;
    driverLabel.setVisible (driver);
    driverCombo.setVisible (driver);
}

//==============================================================================
void OptionsPanel::setDeviceManager (juce::AudioDeviceManager* manager)
{
    // Passing the same manager again skips the change of listener but still refreshes everything
    // below.
    if (manager != deviceManager)
    {
        // The old manager must be left before the pointer is overwritten, or it would keep
        // notifying this panel.
        if (deviceManager != nullptr)
            deviceManager->removeChangeListener (this);

        deviceManager = manager;

        if (deviceManager != nullptr)
            deviceManager->addChangeListener (this);
    }

    // The lists are filled before the layout, because the height of the MIDI list depends on how
    // many inputs were found.
    refreshAudioDevices();
    refreshMidiInputs();
    updatePageVisibility();
    resized();
}

void OptionsPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // One callback serves two kinds of broadcaster, told apart by source. A change in the manager
    // may add or remove devices, so the contents, visibility and layout are all brought up to
    // date.
    if (deviceManager != nullptr && source == deviceManager)
    {
        refreshAudioDevices();
        refreshMidiInputs();
        updatePageVisibility();
        resized();
        return;
    }

    // The accent selector: the accent follows it live, always opaque.
    if (auto* selector = dynamic_cast<juce::ColourSelector*> (source))
    {
        currentAccent = selector->getCurrentColour().withAlpha ((juce::uint8) 0xFF).getARGB();
        content.repaint();
        if (onAccentColourChanged)
            onAccentColourChanged (currentAccent);
    }
}

// Rebuilds the driver, output, rate and buffer combos from what the manager uses now. All
// selections are made without notification; otherwise filling a combo would run its onChange,
// which applies a setting and refreshes again.
void OptionsPanel::refreshAudioDevices()
{
    if (deviceManager == nullptr)
        return;

    const auto setup = deviceManager->getAudioDeviceSetup();
    const auto currentType = deviceManager->getCurrentAudioDeviceType();
    const auto& types = deviceManager->getAvailableDeviceTypes();

    driverCombo.clear (juce::dontSendNotification);
    for (int i = 0; i < types.size(); ++i)
    {
        const auto name = types[i]->getTypeName();
        if (name.isEmpty())
            continue;
        // The id counts skipped types as well, so that selectDriver() can use id - 1 as an index
        // into the manager's types.
        driverCombo.addItem (name, i + 1);
        if (name == currentType)
            driverCombo.setSelectedId (i + 1, juce::dontSendNotification);
    }

    outputCombo.clear (juce::dontSendNotification);
    juce::AudioIODeviceType* type = nullptr;
    for (auto* t : types)
        if (t->getTypeName() == currentType)
            type = t;
    // When no type matches the current name, the first one supplies the output names; with no
    // types at all the output combo stays empty.
    if (type == nullptr && ! types.isEmpty())
        type = types[0];

    if (type != nullptr)
    {
        // A device type must scan before it can be asked for names; false asks for outputs rather
        // than inputs.
        type->scanForDevices();
        const auto names = type->getDeviceNames (false);
        fillCombo (outputCombo, names);
        // An output that is not in the list gives -1, and the combo is left without a selection.
        const auto index = names.indexOf (setup.outputDeviceName);
        if (index >= 0)
            outputCombo.setSelectedId (index + 1, juce::dontSendNotification);
    }

    rateCombo.clear (juce::dontSendNotification);
    bufferCombo.clear (juce::dontSendNotification);

    // Without an open device there are no rates or sizes to offer, and both combos stay empty.
    if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        const auto currentRate = device->getCurrentSampleRate();
        const auto rates = device->getAvailableSampleRates();
        for (int i = 0; i < rates.size(); ++i)
        {
            rateCombo.addItem (OptionsTexts::formatSampleRate (rates[i]), i + 1);
            // Rates are floating-point values, so they are compared as whole numbers: 44099.9 and
            // 44100.0 count as the same rate.
            if (juce::roundToInt (rates[i]) == juce::roundToInt (currentRate))
                rateCombo.setSelectedId (i + 1, juce::dontSendNotification);
        }

        const auto currentSize = device->getCurrentBufferSizeSamples();
        const auto sizes = device->getAvailableBufferSizes();
        for (int i = 0; i < sizes.size(); ++i)
        {
            bufferCombo.addItem (OptionsTexts::formatBufferSize (sizes[i], currentRate), i + 1);
            if (sizes[i] == currentSize)
                bufferCombo.setSelectedId (i + 1, juce::dontSendNotification);
        }
    }
}

void OptionsPanel::selectDriver (int id)
{
    if (deviceManager == nullptr)
        return;

    const auto& types = deviceManager->getAvailableDeviceTypes();
    // An id out of range changes nothing, but the refresh below still runs and puts the combo back
    // to the driver in use.
    if (id >= 1 && id <= types.size())
        deviceManager->setCurrentAudioDeviceType (types[id - 1]->getTypeName(), true);

    refreshAudioDevices();
}

void OptionsPanel::applyOutputDevice()
{
    if (deviceManager == nullptr)
        return;

    auto setup = deviceManager->getAudioDeviceSetup();
    // The setup keeps its input, rate and buffer size. The default channels are requested because
    // a channel selection made for the previous output need not fit the new one.
    setup.outputDeviceName = outputCombo.getText();
    setup.useDefaultOutputChannels = true;
    // A refused setup is ignored: the refresh shows what the manager really uses.
    deviceManager->setAudioDeviceSetup (setup, true);
    refreshAudioDevices();
}

void OptionsPanel::applyRate (int id)
{
    // The two member pointers pick the list to read and the setup field to write; applyBuffer()
    // uses the same helper with the buffer sizes.
    applyDeviceChoice (deviceManager, id, &juce::AudioIODevice::getAvailableSampleRates,
                       &juce::AudioDeviceManager::AudioDeviceSetup::sampleRate);
    // Runs after a refused or invalid choice too, which returns the combo to the rate in use.
    refreshAudioDevices();
}

void OptionsPanel::applyBuffer (int id)
{
    applyDeviceChoice (deviceManager, id, &juce::AudioIODevice::getAvailableBufferSizes,
                       &juce::AudioDeviceManager::AudioDeviceSetup::bufferSize);
    refreshAudioDevices();
}

//==============================================================================
void OptionsPanel::refreshMidiInputs()
{
    // The two arrays run in parallel: a row's number is the index of both its name and its
    // identifier, so they are cleared and filled together. Without a manager both stay empty and
    // the list has no rows.
    midiInputNames.clear();
    midiInputIds.clear();

    if (deviceManager != nullptr)
    {
        for (const auto& device : WidgetMidiInputDevices::getDefault().getAvailableDevices())
        {
            midiInputNames.add (device.name);
            midiInputIds.add (device.identifier);
        }
    }

    midiInputList.updateContent();
    midiInputList.repaint();
}

int OptionsPanel::getNumRows()
{
    return midiInputNames.size();
}

void OptionsPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A list box can ask for rows beyond the last item when it is taller than its contents.
    if (row < 0 || row >= midiInputNames.size())
        return;

    // The state is read from the manager at each paint rather than stored here, so a repaint is
    // enough to show a change.
    const auto enabled = deviceManager != nullptr && deviceManager->isMidiInputDeviceEnabled (midiInputIds[row]);
    OptionsListRows::drawCheckBox (g, OptionsListRows::getCheckBox (width, height), enabled,
                                   enabled ? ThemePalette::accent : ThemePalette::outline);

    g.setColour (enabled ? ThemePalette::text : ThemePalette::textSecondary);
    g.setFont (getInterfaceFont (13.0f, 400));
    // Nothing is reserved at the right, as these rows have no slider; a name that is too long ends
    // in an ellipsis.
    g.drawText (midiInputNames[row], OptionsListRows::getNameArea (width, height, 0),
                juce::Justification::centredLeft, true);
}

void OptionsPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (deviceManager == nullptr || row < 0 || row >= midiInputIds.size())
        return;

    // A copy, so the identifier passed on at the end stays valid even if the arrays are rebuilt
    // meanwhile.
    const auto id = midiInputIds[row];
    const auto enable = ! deviceManager->isMidiInputDeviceEnabled (id);
    deviceManager->setMidiInputDeviceEnabled (id, enable);
    midiInputList.updateContent();
    midiInputList.repaint();

    // What the user wanted, even when the device would not open: a turned-off input stays off.
    if (onMidiInputEnabledChanged)
        onMidiInputEnabledChanged (id, enable);
}

//==============================================================================
void OptionsPanel::setMidiOutputs (const juce::StringArray& names, const juce::StringArray& identifiers,
                                   const juce::String& currentIdentifier)
{
    // Names and identifiers must have the same order, since the combo's onChange turns id into
    // midiOutIds[id - 1].
    midiOutIds = identifiers;
    fillCombo (midiOutCombo, names);

    for (int i = 0; i < identifiers.size(); ++i)
    {
        // An output with an empty name was left out by fillCombo(), so its id may be missing from
        // the combo. The first match wins, and without one the combo shows its "No device" text.
        if (identifiers[i] == currentIdentifier && midiOutCombo.indexOfItemId (i + 1) >= 0)
        {
            midiOutCombo.setSelectedId (i + 1, juce::dontSendNotification);
            break;
        }
    }
}

void OptionsPanel::setSustainEnabled (bool on)
{
    // Index 1 is "On", matching the order in which the items were added and the test in onChange.
    sustainSegments.setSelectedIndex (on ? 1 : 0, false);
}

void OptionsPanel::setInputDevices (const juce::StringArray& names, const juce::String& currentName)
{
    inputDeviceNames = names;
    fillCombo (inputCombo, names);

    const auto index = names.indexOf (currentName);
    // An empty current name could match an empty entry in names, for which the combo has no item.
    if (index >= 0 && currentName.isNotEmpty())
        inputCombo.setSelectedId (index + 1, juce::dontSendNotification);
}

void OptionsPanel::setInputMono (bool mono)
{
    monoSwitch.setOn (mono, false);
}

void OptionsPanel::setSources (const std::vector<SourceRow>& rows)
{
    // The model exists only once buildDevicesPage() has run; rows set before that are dropped.
    if (sourceListModel == nullptr)
        return;

    // The rows must be in place before updateContent(), which has the model count them and bind
    // their components.
    sourceListModel->rows = rows;
    sourceList.updateContent();
    sourceList.repaint();
    resized();
}
