// The Metronome page: the transport bar and the click settings, written straight into the bound record.
#include "options/OptionsPanel.h"

#include "engine/metronome/MetronomeSettings.h"
#include "ui/FontRegistry.h"
#include "widgets/rhythm/MetronomeBar.h"

namespace
{
    // Width and height that layoutMetronomePage() gives to the switches; a switch row also
    // subtracts the width to find the space left for its label.
    constexpr int switchW = 46, switchH = 24;
}

// Runs once from the constructor, before a record can be bound. Each callback therefore reads the
// metronome member when it fires instead of capturing a record: with none bound the change is
// dropped, and after a rebind it goes to the new record.
void OptionsPanel::buildMetronomePage()
{
    addRowLabel (soundLabel, "Sound");
    // Item ids are the table index plus one, because a ComboBox uses id 0 for "nothing selected".
    // Index 2 is shown as id 3, and the callback stores 2 again.
    for (int i = 0; i < MetronomeLimits::numSounds; ++i)
        soundCombo.addItem (metronomeClickTable[(size_t) i].name, i + 1);
    soundCombo.onChange = [this]
    {
        // An id of 0 means the selection was cleared; it is skipped, since subtracting one would
        // otherwise give -1.
        const auto id = soundCombo.getSelectedId();
        if (metronome != nullptr && id >= 1)
            metronome->sound.store (juce::jlimit (0, MetronomeLimits::numSounds - 1, id - 1));
    };
    addControl (soundCombo);

    addRowLabel (volumeLabel, "Volume");
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (0.0, 1.0, 0.01);
    volumeSlider.setDoubleClickReturnValue (true, MetronomeLimits::defaultVolume);
    volumeSlider.onValueChange = [this]
    {
        if (metronome != nullptr)
            metronome->volume.store (juce::jlimit (0.0f, 1.0f, (float) volumeSlider.getValue()));
    };
    addControl (volumeSlider);

    addRowLabel (subdivisionLabel, "Subdivision");
    // Each id is the number of items already present plus one, so the ids run from 1 to 4. Here
    // the id itself is the stored value: "Triplets" has id 3 and stores 3, without the shift the
    // sounds need. Reordering the entries would change what gets stored.
    for (auto* item : { "Beats", "Eighths", "Triplets", "Sixteenths" })
        subdivisionCombo.addItem (item, subdivisionCombo.getNumItems() + 1);
    subdivisionCombo.onChange = [this]
    {
        const auto id = subdivisionCombo.getSelectedId();
        if (metronome != nullptr && id >= 1)
            metronome->subdivision.store (juce::jlimit (1, MetronomeLimits::maxSubdivision, id));
    };
    addControl (subdivisionCombo);

    const std::pair<juce::Label*, const char*> switchLabels[] = {
        { &accentDownbeatLabel, "Accent downbeat" }, { &playClickLabel, "Play click" },
        { &inCaptureLabel, "Include in recording & meters" }, { &hostSyncLabel, "Follow host tempo" }
    };
    for (const auto& [label, text] : switchLabels)
    {
        addRowLabel (*label, text);
        label->setFont (getInterfaceFont (13.5f, 500));
    }

    // Pairs each switch with the record's flag through a pointer to member, so one callback body
    // serves all four. The flag belongs to whichever record is bound when the switch is flipped.
    const std::pair<ToggleSwitch*, std::atomic<bool> MetronomeSettings::*> switches[] = {
        { &accentDownbeatSwitch, &MetronomeSettings::accent }, { &playClickSwitch, &MetronomeSettings::audible },
        { &inCaptureSwitch, &MetronomeSettings::inCapture }, { &hostSyncSwitch, &MetronomeSettings::hostSync }
    };
    for (const auto& entry : switches)
    {
        // A local copy for the lambda to capture by value; the array is gone once this method
        // returns, while the callback lives on.
        const auto field = entry.second;
        entry.first->onChange = [this, field] (bool on)
        {
            if (metronome != nullptr)
                (metronome->*field).store (on);
        };
        addControl (*entry.first);
    }
}

void OptionsPanel::layoutMetronomePage (OptionsLayout::Cursor& cur)
{
    using namespace OptionsLayout;

    cur.beginSection ("Transport");
    {
        // The bar is 44 high and centred in its row: with the full 52 it gets 4 pixels above and
        // below.
        const auto row = cur.row (52);
        if (metronomeBar != nullptr)
            metronomeBar->setBounds (row.getX(), row.getY() + (row.getHeight() - 44) / 2, row.getWidth(), 44);
    }
    cur.endSection();

    const auto labelled = [&cur] (juce::Label& label, juce::Component& control, int controlW)
    {
        const auto [l, c] = placeLabelAndControl (cur.row(), 120, controlW);
        label.setBounds (l);
        control.setBounds (c);
    };

    // A label at the row's left and a switch against its right edge; in a row too narrow for
    // both, the label is centred on the space the switch leaves it.
    const auto switchRow = [&cur] (juce::Label& label, ToggleSwitch& toggle, int labelW)
    {
        const auto row = cur.row();
        // In a row 200 wide the switch leaves 154. A label of 220 then gets x = (154 - 220) / 2 =
        // -33 and sticks out equally on both sides of that space; a label that fits starts at x =
        // 0.
        const auto space = juce::jmax (0, row.getWidth() - switchW);
        const auto x = space < labelW ? (space - labelW) / 2 : 0;
        label.setBounds (atLeft (row, x, labelW, labelHeight));
        toggle.setBounds (atRight (row, switchW, switchH));
    };

    cur.beginSection ("Click");
    labelled (soundLabel, soundCombo, 160);
    labelled (volumeLabel, volumeSlider, 240);
    labelled (subdivisionLabel, subdivisionCombo, 160);
    switchRow (accentDownbeatLabel, accentDownbeatSwitch, 220);
    cur.endSection();

    cur.beginSection ("Output");
    switchRow (playClickLabel, playClickSwitch, 280);
    switchRow (inCaptureLabel, inCaptureSwitch, 280);
    // The row is taken from the cursor only when it is shown, so a hidden host-sync switch leaves
    // no gap. showMetronomePage() tests the same flag, and the two must agree.
    if (showHostSync)
        switchRow (hostSyncLabel, hostSyncSwitch, 280);
    cur.endSection();
}

void OptionsPanel::showMetronomePage (bool current)
{
    // With no record bound the controls stay hidden even while this page is the current one, since
    // they would have nothing to show or to write to.
    const auto bound = current && metronome != nullptr;

    if (metronomeBar != nullptr)
        metronomeBar->setVisible (bound);

    for (auto* c : std::initializer_list<juce::Component*> { &soundLabel, &soundCombo, &volumeLabel, &volumeSlider,
                                                             &subdivisionLabel, &subdivisionCombo, &accentDownbeatLabel,
                                                             &accentDownbeatSwitch, &playClickLabel, &playClickSwitch,
                                                             &inCaptureLabel, &inCaptureSwitch })
        c->setVisible (bound);

    hostSyncLabel.setVisible (bound && showHostSync);
    hostSyncSwitch.setVisible (bound && showHostSync);
}

// Binds the page to a record, or unbinds it with null, which hides the controls. The panel keeps a
// plain pointer and does not own the record, so the record must stay alive until another one or
// null is set here.
void OptionsPanel::setMetronomeSettings (MetronomeSettings* record, bool hostSyncAvailable)
{
    metronome = record;
    showHostSync = hostSyncAvailable;

    if (record != nullptr)
    {
        // One bar for the panel's life: a later record keeps the first bar.
        if (metronomeBar == nullptr)
        {
            // The bar joins the content hidden; updatePageVisibility() below shows it if this page
            // is the current one.
            metronomeBar = std::make_unique<MetronomeBar> (*record);
            content.addChildComponent (*metronomeBar);
        }

        // Values are loaded without notification so that showing a record does not write back into
        // it. The shift by one mirrors the sound callback: stored sound 0 selects id 1.
        soundCombo.setSelectedId (record->sound.load() + 1, juce::dontSendNotification);
        volumeSlider.setValue (record->volume.load(), juce::dontSendNotification);
        subdivisionCombo.setSelectedId (record->subdivision.load(), juce::dontSendNotification);
        accentDownbeatSwitch.setOn (record->accent.load(), false);
        playClickSwitch.setOn (record->audible.load(), false);
        inCaptureSwitch.setOn (record->inCapture.load(), false);
        hostSyncSwitch.setOn (record->hostSync.load(), false);
    }

    // Both calls come after the members are set, because they read them: the first shows or hides
    // the controls, the second lays the page out again for a new bar or a host-sync row that came
    // or went.
    updatePageVisibility();
    resized();
}
