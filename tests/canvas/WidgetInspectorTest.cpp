/*
 * Builds a WidgetInspector over a fake MIDI device list, points it at fake and real widgets, and
 * checks its layout, what its controls report and how long its settings editors live. Tests target
 * a widget through open(), which sets the target and then sizes the panel to its preferred height.
 * The controls are driven directly, and the fixture's callbacks record what the panel reports
 * without passing it on to a widget. A settings editor is different: it writes to its widget by
 * itself, past those callbacks. The panel owns the editor but not the widget, which may be deleted
 * first.
 */
#include "canvas/WidgetInspector.h"
#include "engine/taps/VisualiserTap.h"
#include "tests/support/FakeMidiInputDevices.h"
#include "tests/support/FakeWidget.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/UiTestHelpers.h"
#include "widgets/audio/SpectrumWidget.h"
#include "widgets/theory/ChordNameWidget.h"
#include "widgets/theory/KeyboardWidget.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace
{
    // A widget without MIDI input of its own, like the audio displays.
    struct PlainWidget final : public VizWidget
    {
        PlainWidget() = default;
    };

    // A settings editor that tells when it is gone.
    struct ProbeEditor final : public juce::Component
    {
        // The width of 236 is what the panel gives an editor: 264 less a margin of 14 on both
        // sides. The flag belongs to the test and has to outlive the editor, which writes it from
        // its destructor.
        explicit ProbeEditor (int height, bool* destroyedFlag = nullptr) : destroyed (destroyedFlag)
        {
            setSize (236, height);
        }

        ~ProbeEditor() override
        {
            if (destroyed != nullptr)
                *destroyed = true;
        }

        bool* destroyed;
    };

    // The widgets are locals of the tests, so they are destroyed before the inspector held here,
    // unless a test resets it first. The panel has to let go of them by itself.
    struct WidgetInspectorTest : uitest::ThemedTest<>
    {
        void SetUp() override
        {
            ThemedTest::SetUp();
            // The order of plugging gives the item ids used below. They start at 2 for the first
            // device, so Keys A is 2 and Pads B is 3.
            devices.plug ("Keys A", "id-a");
            devices.plug ("Pads B", "id-b");

            // The font list is read when the panel is built, so the fonts come first.
            inspector.emplace (devices);
            inspector->onFontChanged = [this] (const juce::String& name) { fonts.push_back (name); };
            inspector->onGlowChanged = [this] (bool on, double amount) { glows.emplace_back (on, amount); };
            inspector->onMidiDeviceChanged = [this] (const juce::String& id, const juce::String& name)
            {
                midiChoices.emplace_back (id, name);
            };
            inspector->onClose = [this] { ++closes; };
            inspector->onDuplicate = [this] { ++duplicates; };
            inspector->onRemove = [this] { ++removals; };
        }

        int callbackCount() const
        {
            // Adds up the six kinds of report, so a zero proves that the panel called none of its
            // callbacks.
            return (int) (fonts.size() + glows.size() + midiChoices.size()) + closes + duplicates + removals;
        }

        // Targets a widget and sizes the panel as the editor does.
        void open (VizWidget& widget, std::unique_ptr<juce::Component> editor = nullptr,
                   const juce::String& title = "Widget")
        {
            inspector->setTarget (title, widget.getFontName(), std::move (editor), &widget);
            // The preferred height depends on the target's MIDI row and editor, so it has to be
            // asked for after setTarget.
            inspector->setBounds (0, 0, 264, inspector->getPreferredHeight());
        }

        juce::StringArray midiItems()
        {
            juce::StringArray items;
            auto& combo = inspector->getMidiCombo();
            for (int i = 0; i < combo.getNumItems(); ++i)
                items.add (combo.getItemText (i));
            return items;
        }

        FakeMidiInputDevices devices;
        // The optional delays construction until the theme and the devices are set up, and lets a
        // test destroy the panel early with reset().
        std::optional<WidgetInspector> inspector;

        std::vector<juce::String> fonts;
        std::vector<std::pair<bool, double>> glows;
        std::vector<std::pair<juce::String, juce::String>> midiChoices;
        int closes = 0, duplicates = 0, removals = 0;
    };
}

//==============================================================================
TEST_F (WidgetInspectorTest, PreferredHeightFollowsTheMidiRowAndTheSettingsEditor)
{
    struct Case { bool midi; int editorHeight; int expected; };
    // The panel is 190 high by itself, a MIDI row adds 32, and an editor adds its own height plus
    // a gap of 10. With a MIDI row and an editor of 100 that is 190 + 32 + 110 = 332.
    const Case cases[] = {
        { false, 0, 190 },
        { true, 0, 222 },
        { true, 100, 332 },
        { false, 100, 300 },
    };

    for (const auto& c : cases)
    {
        PlainWidget plain;
        FakeWidget withMidi { devices };
        VizWidget& widget = c.midi ? static_cast<VizWidget&> (withMidi) : plain;

        open (widget, c.editorHeight > 0 ? std::make_unique<ProbeEditor> (c.editorHeight) : nullptr);

        EXPECT_EQ (inspector->getPreferredHeight(), c.expected) << c.midi << " " << c.editorHeight;
        EXPECT_EQ (inspector->isMidiRowShown(), c.midi);
        EXPECT_EQ (inspector->getMidiCombo().isVisible(), c.midi);
        EXPECT_EQ (inspector->getMidiLabel().isVisible(), c.midi);

        inspector->close();
        EXPECT_EQ (inspector->getPreferredHeight(), 190);
        EXPECT_FALSE (inspector->isVisible());
    }
}

TEST_F (WidgetInspectorTest, KeyboardRowsSitWhereTheLayoutPutsThem)
{
    juce::MidiKeyboardState state;
    KeyboardWidget keyboard { state, [] { return false; }, [] (bool) {} };
    // Glow has to be on for the amount slider to be shown and laid out.
    keyboard.setGlow (true, 1.0f);

    open (keyboard, keyboard.createSettingsEditor ({}), "Keyboard");
    const auto h = inspector->getPreferredHeight();
    // The keyboard's editor is 220 high. The 232 is made of the panel's 190, the MIDI row's 32 and
    // the gap of 10.
    ASSERT_EQ (h, 220 + 232);

    EXPECT_EQ (inspector->getTitleLabel().getText(), "Keyboard");
    EXPECT_EQ (inspector->getTitleLabel().getBounds(), juce::Rectangle<int> (33, 9, 204, 18));
    EXPECT_EQ (inspector->getCloseBox(), juce::Rectangle<int> (232, 15, 18, 18));
    EXPECT_EQ (inspector->getFontCombo().getBounds(), juce::Rectangle<int> (58, 64, 192, 26));
    EXPECT_EQ (inspector->getGlowSwitch().getBounds(), juce::Rectangle<int> (60, 98, 40, 22));
    EXPECT_TRUE (inspector->getGlowAmountSlider().isVisible());
    EXPECT_EQ (inspector->getGlowAmountSlider().getBounds(), juce::Rectangle<int> (110, 99, 140, 20));
    EXPECT_EQ (inspector->getMidiCombo().getBounds(), juce::Rectangle<int> (58, 128, 192, 26));

    auto* editor = inspector->getSettingsEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getParentComponent(), &*inspector);
    EXPECT_TRUE (editor->isVisible());
    // The editor starts 10 below the MIDI combo, at 128 + 26 + 10 = 164. Its 236 pixels are also
    // the width of the footer, where two buttons of 114 stand 8 apart.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (14, 164, 236, 220));

    EXPECT_EQ (inspector->getDuplicateButton().getBounds(), juce::Rectangle<int> (14, h - 44, 114, 32));
    EXPECT_EQ (inspector->getRemoveButton().getBounds(), juce::Rectangle<int> (136, h - 44, 114, 32));
    EXPECT_EQ (inspector->getDuplicateButton().getButtonText(), "Duplicate");
    EXPECT_EQ (inspector->getRemoveButton().getButtonText(), "Remove");
    EXPECT_EQ (inspector->getDuplicateButton().getStyle(), buttonStyleField);
    EXPECT_EQ (inspector->getRemoveButton().getStyle(), buttonStyleAccent);

    // A panel too short for its rows squeezes the settings editor first and never overlaps the footer.
    inspector->setSize (264, 300);
    // The footer takes 56 and a gap of 12 stays above it, so the editor shrinks from 220 to 68 and
    // ends at y = 232.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (14, 164, 236, 300 - 56 - 12 - 164));
    EXPECT_EQ (callbackCount(), 0);
}

TEST_F (WidgetInspectorTest, SpectrumShowsItsEditorWithoutAMidiRow)
{
    VisualiserTap tap;
    SpectrumWidget spectrum { tap };

    open (spectrum, spectrum.createSettingsEditor ({}), "Spectrum");
    auto* editor = inspector->getSettingsEditor();
    ASSERT_NE (editor, nullptr);

    EXPECT_FALSE (inspector->isMidiRowShown());
    EXPECT_EQ (inspector->getPreferredHeight(), editor->getHeight() + 200);
    // Without a MIDI row the editor follows the glow row, which starts at 96 and is 26 high. With
    // the gap of 10 that makes 132.
    EXPECT_EQ (editor->getY(), 96 + 26 + 10);

    // The spectrum's own editor writes straight into the spectrum.
    auto boxes = uitest::findChildren<juce::ComboBox> (*editor);
    ASSERT_FALSE (boxes.empty());
    boxes[0]->setSelectedId (5, juce::sendNotificationSync);
    // Item 5 selects a size of 8192, and reading it from the analyser shows that the choice got
    // through without the owner's help.
    EXPECT_EQ (spectrum.getAnalyser().getSize(), 8192);
}

TEST_F (WidgetInspectorTest, SettingsEditorChangesReachTheWidgetAndItsCallback)
{
    juce::MidiKeyboardState state;
    KeyboardWidget keyboard { state, [] { return false; }, [] (bool) {} };
    int layoutChanges = 0;

    open (keyboard, keyboard.createSettingsEditor ([&] { ++layoutChanges; }));
    auto toggles = uitest::findChildren<juce::ToggleButton> (*inspector->getSettingsEditor());
    ASSERT_FALSE (toggles.empty());

    const auto before = keyboard.getShowOctaves();
    // The toggle is set to the opposite of the current value, since setting the same value would
    // send no notification.
    toggles.back()->setToggleState (! before, juce::sendNotificationSync);

    EXPECT_NE (keyboard.getShowOctaves(), before);
    EXPECT_EQ (layoutChanges, 1);
    // The editor goes straight to the widget and to the callback given to createSettingsEditor, so
    // the panel's own callbacks stay silent.
    EXPECT_EQ (callbackCount(), 0);
}

//==============================================================================
TEST_F (WidgetInspectorTest, TargetingChangesNoWidgetAndCallsNoCallback)
{
    FakeWidget widget { devices };
    // The font family is missing from the list and the glow amount is at the top of the slider's
    // range. Targeting has to display what it can without writing a substitute back, so the font
    // combo falls back to the default while the widget keeps its stored name.
    widget.setFontName ("No Such Family");
    widget.setGlow (true, 2.0f);
    widget.setMidiDevice ("id-b", "Pads B");

    open (widget, std::make_unique<ProbeEditor> (80));
    open (widget, std::make_unique<ProbeEditor> (60));

    EXPECT_EQ (callbackCount(), 0);
    EXPECT_EQ (widget.getFontName(), "No Such Family");
    EXPECT_TRUE (widget.getGlow());
    EXPECT_FLOAT_EQ (widget.getGlowAmount(), 2.0f);
    EXPECT_EQ (widget.getMidiDeviceId(), "id-b");
    // The one change is the setFontName call above; opening the panel twice adds none.
    EXPECT_EQ (widget.fontChanges, 1);

    EXPECT_EQ (inspector->getFontCombo().getSelectedId(), WidgetInspector::defaultFontItemId);
    EXPECT_EQ (inspector->getMidiCombo().getText(), "Pads B");
}

TEST_F (WidgetInspectorTest, GlowControlsKeepAStoredAmountAndReportSliderSteps)
{
    for (auto stored : { 2.0f, 0.37f, 0.0f, 1.0f })
    {
        glows.clear();
        FakeWidget widget { devices };
        widget.setGlow (true, stored);
        open (widget);

        // The slider covers the widgets' whole range, so nothing is pulled into a narrower one.
        EXPECT_NEAR (inspector->getGlowAmountSlider().getValue(), stored, 0.025) << stored;

        inspector->getGlowSwitch().setOn (false, true);
        inspector->getGlowSwitch().setOn (true, true);

        ASSERT_EQ (glows.size(), 2u);
        // The switch reports the stored amount and not the slider's rounded value. For 0.37 the
        // slider may stand up to 0.025 away, and switching glow off and on would otherwise alter
        // the amount without a touch of the slider.
        EXPECT_EQ (glows[0], std::make_pair (false, (double) stored)) << stored;
        EXPECT_EQ (glows[1], std::make_pair (true, (double) stored)) << stored;
    }

    // The last widget is gone by now and the switch was left on, so this also shows that a slider
    // move is reported without a target.
    glows.clear();
    auto& slider = inspector->getGlowAmountSlider();
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 2.0);
    // 0.52 is not on a slider step and is reported as 0.5.
    slider.setValue (0.52, juce::sendNotificationSync);
    ASSERT_EQ (glows.size(), 1u);
    EXPECT_TRUE (glows[0].first);
    EXPECT_NEAR (glows[0].second, 0.5, 1.0e-9);
}

TEST_F (WidgetInspectorTest, SwitchingGlowOffHidesTheSliderAndRelaysTheRow)
{
    FakeWidget widget { devices };
    widget.setGlow (false, 1.0f);
    open (widget);
    EXPECT_FALSE (inspector->getGlowAmountSlider().isVisible());

    inspector->getGlowSwitch().setOn (true, true);
    EXPECT_TRUE (inspector->getGlowAmountSlider().isVisible());
    EXPECT_EQ (inspector->getGlowAmountSlider().getBounds(), juce::Rectangle<int> (110, 99, 140, 20));

    inspector->getGlowSwitch().setOn (false, true);
    EXPECT_FALSE (inspector->getGlowAmountSlider().isVisible());
    ASSERT_EQ (glows.size(), 2u);
    // The amount of 1.0 is still reported when the slider is hidden, so switching glow off does
    // not lose it.
    EXPECT_EQ (glows.back(), std::make_pair (false, 1.0));
    EXPECT_FALSE (widget.getGlow());
}

TEST_F (WidgetInspectorTest, FontChoicesReportTheChosenFamilyOrEmptyForTheGlobalFont)
{
    const auto choices = getInterfaceFontChoices();
    ASSERT_FALSE (choices.isEmpty());
    const auto family = choices[0];

    FakeWidget widget { devices };
    widget.setFontName (family);
    open (widget);

    auto& combo = inspector->getFontCombo();
    EXPECT_EQ (combo.getItemText (0), "Default (global)");
    EXPECT_EQ (combo.getSelectedId(), WidgetInspector::firstListItemId);
    EXPECT_EQ (combo.getText(), family);

    // Choosing the default reports an empty name, which stands for the global font. The ids of the
    // families start at firstListItemId, after the default item.
    combo.setSelectedId (WidgetInspector::defaultFontItemId, juce::sendNotificationSync);
    combo.setSelectedId (WidgetInspector::firstListItemId, juce::sendNotificationSync);

    ASSERT_EQ (fonts.size(), 2u);
    EXPECT_EQ (fonts[0], juce::String());
    EXPECT_EQ (fonts[1], family);

    // A family that differs only in case is not the same family.
    widget.setFontName (family.toUpperCase() == family ? family.toLowerCase() : family.toUpperCase());
    open (widget);
    EXPECT_EQ (combo.getSelectedId(), WidgetInspector::defaultFontItemId);
}

//==============================================================================
TEST_F (WidgetInspectorTest, MidiListShowsDevicesAndFindsTheSavedOne)
{
    struct Case { const char* savedId; const char* savedName; const char* shown; int selectedId; };
    // A device is matched by its saved identifier, or else by its saved name with case counting,
    // so "keys a" does not find "Keys A". When neither matches, an extra entry shows the saved
    // name as disconnected, and the saved choice stays visible.
    const Case cases[] = {
        { "", "", "All devices", WidgetInspector::allDevicesItemId },
        { "id-b", "Pads B", "Pads B", 3 },
        { "id-renamed", "Keys A", "Keys A", 2 },          // found by name when the identifier changed
        { "id-gone", "Old Synth", "Old Synth (disconnected)", WidgetInspector::disconnectedItemId },
        { "id-gone", "keys a", "keys a (disconnected)", WidgetInspector::disconnectedItemId },
    };

    for (const auto& c : cases)
    {
        FakeWidget widget { devices };
        widget.setMidiDevice (c.savedId, c.savedName);
        open (widget);

        EXPECT_EQ (inspector->getMidiCombo().getText(), c.shown) << c.savedId;
        EXPECT_EQ (inspector->getMidiCombo().getSelectedId(), c.selectedId) << c.savedId;
        EXPECT_EQ (midiItems()[0], "All devices");
        EXPECT_EQ (midiItems()[1], "Keys A");
        EXPECT_EQ (midiItems()[2], "Pads B");
    }

    EXPECT_TRUE (midiChoices.empty());
}

TEST_F (WidgetInspectorTest, ChoosingDevicesReportsThemAndTheDisconnectedEntryDoesNothing)
{
    FakeWidget widget { devices };
    widget.setMidiDevice ("id-gone", "Old Synth");
    open (widget);
    auto& combo = inspector->getMidiCombo();

    // The combo sends a change only when its selection really changes, so it is moved off the
    // disconnected entry silently and then back with a notification. Otherwise the empty result
    // would prove nothing.
    combo.setSelectedId (WidgetInspector::disconnectedItemId, juce::dontSendNotification);
    combo.setSelectedId (2, juce::dontSendNotification);
    combo.setSelectedId (WidgetInspector::disconnectedItemId, juce::sendNotificationSync);
    EXPECT_TRUE (midiChoices.empty());

    combo.setSelectedId (3, juce::sendNotificationSync);
    combo.setSelectedId (WidgetInspector::allDevicesItemId, juce::sendNotificationSync);

    ASSERT_EQ (midiChoices.size(), 2u);
    EXPECT_EQ (midiChoices[0], std::make_pair (juce::String ("id-b"), juce::String ("Pads B")));
    // All devices is reported as an empty identifier and an empty name, the same values that
    // select this entry when a widget has nothing saved.
    EXPECT_EQ (midiChoices[1], std::make_pair (juce::String(), juce::String()));

    // The panel reports; the owner applies.
    EXPECT_EQ (widget.getMidiDeviceId(), "id-gone");
}

TEST_F (WidgetInspectorTest, DevicesPluggedAfterOpeningAppearWhenTheListOpens)
{
    FakeWidget widget { devices };
    widget.setMidiDevice ("id-c", "Late Keys");
    open (widget);
    EXPECT_EQ (inspector->getMidiCombo().getText(), "Late Keys (disconnected)");

    devices.plug ("Late Keys", "id-c");
    // Removing the first device moves Pads B from id 3 to id 2, and Late Keys then gets 3. Item
    // ids are therefore good only for the current list.
    devices.unplug ("id-a");
    devices.plug ("", "id-unnamed");

    ASSERT_TRUE (inspector->getMidiCombo().onBeforePopup != nullptr);
    // Calling the hook directly refreshes the list as opening the combo would, without showing a
    // popup.
    inspector->getMidiCombo().onBeforePopup();

    EXPECT_EQ (midiItems(), juce::StringArray ({ "All devices", "Pads B", "Late Keys" }));
    EXPECT_EQ (inspector->getMidiCombo().getText(), "Late Keys");

    // Item ids follow the device list, so the unnamed device keeps its place without an item.
    inspector->getMidiCombo().setSelectedId (2, juce::sendNotificationSync);
    inspector->getMidiCombo().setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (midiChoices.size(), 2u);
    EXPECT_EQ (midiChoices[0], std::make_pair (juce::String ("id-b"), juce::String ("Pads B")));
    EXPECT_EQ (midiChoices[1], std::make_pair (juce::String ("id-c"), juce::String ("Late Keys")));
}

TEST_F (WidgetInspectorTest, InspectorCallbacksCarryChangesToTheWidgetThroughItsOwner)
{
    FakeWidget widget { devices };
    widget.setGlow (true, 0.8f);
    open (widget);

    // Wired the way the editor applies them to the selected widget.
    inspector->onFontChanged = [&] (const juce::String& name) { widget.setFontName (name); };
    inspector->onGlowChanged = [&] (bool on, double amount) { widget.setGlow (on, (float) amount); };
    inspector->onMidiDeviceChanged = [&] (const juce::String& id, const juce::String& name) { widget.setMidiDevice (id, name); };

    inspector->getFontCombo().setSelectedId (WidgetInspector::firstListItemId, juce::sendNotificationSync);
    inspector->getGlowSwitch().setOn (false, true);
    inspector->getMidiCombo().setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (widget.getFontName(), getInterfaceFontChoices()[0]);
    EXPECT_FALSE (widget.getGlow());
    // Switching glow off passes the stored 0.8 along, so the owner writes back the same amount and
    // it is there when glow is switched on again.
    EXPECT_FLOAT_EQ (widget.getGlowAmount(), 0.8f);
    EXPECT_EQ (widget.getMidiDeviceId(), "id-a");
    EXPECT_EQ (widget.getMidiDeviceName(), "Keys A");
}

//==============================================================================
TEST_F (WidgetInspectorTest, CloseBoxAloneClosesAndButtonsReportTheirActions)
{
    FakeWidget widget { devices };
    open (widget);
    const auto box = inspector->getCloseBox();

    // The box covers x 232 to 249 and y 15 to 32. getBottomRight() is the point just past it,
    // (250, 33), so it is moved in by one to give the last point inside. Below it is used as it
    // stands, as a miss.
    for (auto p : { box.getTopLeft(), box.getBottomRight() - juce::Point<int> (1, 1) })
        inspector->mouseUp (makeMouseEvent (*inspector, p.toFloat(), leftButton));
    EXPECT_EQ (closes, 2);

    for (auto p : { box.getBottomRight(), juce::Point<int> (box.getRight(), box.getY()),
                    juce::Point<int> (100, 30), juce::Point<int> (5, 5) })
        inspector->mouseUp (makeMouseEvent (*inspector, p.toFloat(), leftButton));
    EXPECT_EQ (closes, 2);

    inspector->getDuplicateButton().onClick();
    inspector->getRemoveButton().onClick();
    EXPECT_EQ (duplicates, 1);
    EXPECT_EQ (removals, 1);

    // Without callbacks nothing is called and nothing fails.
    WidgetInspector bare (devices);
    bare.setTarget ("Widget", {}, nullptr, &widget);
    bare.setSize (264, bare.getPreferredHeight());
    bare.mouseUp (makeMouseEvent (bare, bare.getCloseBox().getCentre().toFloat(), leftButton));
    // Calling an empty std::function would throw, so this also checks that the panel gives the
    // button a handler of its own when the owner has set no callback.
    bare.getDuplicateButton().onClick();
    bare.getGlowSwitch().setOn (false, true);
    bare.getMidiCombo().setSelectedId (2, juce::sendNotificationSync);
    bare.getFontCombo().setSelectedId (WidgetInspector::defaultFontItemId, juce::sendNotificationSync);
}

TEST_F (WidgetInspectorTest, PaintsThePanelHeaderAndSeparators)
{
    PlainWidget widget;
    open (widget);
    const auto h = inspector->getHeight();
    const auto image = uitest::render (*inspector);
    // The separator checks below compare colours, and they could not pass in a theme where these
    // two were the same.
    ASSERT_NE (ThemePalette::separator, ThemePalette::overlayBackground);

    EXPECT_TRUE (uitest::near (uitest::pixel (image, 18, 26), ThemePalette::accent));
    EXPECT_TRUE (uitest::near (uitest::pixel (image, 120, 60), ThemePalette::overlayBackground));

    // The separators under the header and over the footer differ from the surface around them.
    EXPECT_NE (uitest::pixel (image, 120, 52), uitest::pixel (image, 120, 60));
    EXPECT_NE (uitest::pixel (image, 120, h - 56), uitest::pixel (image, 120, h - 60));
    EXPECT_EQ (uitest::pixel (image, 120, 52), uitest::pixel (image, 120, h - 56));

    // Rounded corners stay clear.
    EXPECT_EQ (uitest::pixel (image, 0, 0).getAlpha(), 0);
    EXPECT_EQ (uitest::pixel (image, image.getWidth() - 1, h - 1).getAlpha(), 0);
}

TEST_F (WidgetInspectorTest, LabelsFollowAThemeChange)
{
    auto labelColour = [] (const juce::Label& l) { return l.findColour (juce::Label::textColourId); };
    EXPECT_EQ (labelColour (inspector->getTitleLabel()), ThemePalette::text);

    applyTheme (1, LookDefaults::accentColour);
    // The label still holds the old theme's colour here, which shows that the look-and-feel change
    // updates it and not applyTheme by itself.
    ASSERT_NE (labelColour (inspector->getMidiLabel()), ThemePalette::textSecondary);
    inspector->sendLookAndFeelChange();

    EXPECT_EQ (labelColour (inspector->getTitleLabel()), ThemePalette::text);
    EXPECT_EQ (labelColour (inspector->getMidiLabel()), ThemePalette::textSecondary);
}

//==============================================================================
TEST_F (WidgetInspectorTest, SettingsEditorsAreDeletedOnRetargetCloseAndWidgetDeletion)
{
    bool firstGone = false, secondGone = false, thirdGone = false;
    FakeWidget first { devices };

    open (first, std::make_unique<ProbeEditor> (50, &firstGone));
    // The panel holds one editor at a time, so targeting again deletes the first one even though
    // the widget is the same.
    open (first, std::make_unique<ProbeEditor> (50, &secondGone));
    EXPECT_TRUE (firstGone);
    EXPECT_FALSE (secondGone);

    inspector->close();
    EXPECT_TRUE (secondGone);
    EXPECT_EQ (inspector->getSettingsEditor(), nullptr);
    EXPECT_EQ (inspector->getTargetWidget(), nullptr);

    {
        auto doomed = std::make_unique<FakeWidget> (devices);
        open (*doomed, std::make_unique<ProbeEditor> (50, &thirdGone));
        // Makes sure the panel is visible, so that the hidden state checked below must come from
        // the widget's deletion.
        inspector->setVisible (true);
        doomed.reset();
    }

    // The widget's editor went with the widget, and the panel closed without asking its owner.
    EXPECT_TRUE (thirdGone);
    EXPECT_EQ (inspector->getSettingsEditor(), nullptr);
    EXPECT_EQ (inspector->getTargetWidget(), nullptr);
    EXPECT_FALSE (inspector->isVisible());
    EXPECT_EQ (callbackCount(), 0);

    // Nothing the panel does afterwards reaches the deleted widget.
    inspector->setSize (264, 400);
    inspector->refreshMidiDevices();
    inspector->close();
    open (first);
    EXPECT_EQ (inspector->getTargetWidget(), &first);
}

TEST_F (WidgetInspectorTest, DeletingARealWidgetDropsItsEditorAndAnInspectorMayGoFirst)
{
    juce::MidiKeyboardState state;
    auto keyboard = std::make_unique<KeyboardWidget> (state, [] { return false; }, [] (bool) {});
    open (*keyboard, keyboard->createSettingsEditor ({}));
    // A SafePointer turns null when its component is deleted. Checking first that it is set gives
    // the later null its meaning.
    juce::Component::SafePointer<juce::Component> editor (inspector->getSettingsEditor());
    ASSERT_NE (editor.getComponent(), nullptr);

    keyboard.reset();
    EXPECT_EQ (editor.getComponent(), nullptr);
    EXPECT_EQ (inspector->getSettingsEditor(), nullptr);

    // The other order: the panel goes first and stops watching the widget it still targets.
    VisualiserTap tap;
    SpectrumWidget spectrum { tap };
    open (spectrum, spectrum.createSettingsEditor ({}));
    inspector.reset();
    spectrum.setSize (300, 200);   // would reach a dangling listener under AddressSanitizer
}

// The combos of a theory widget's settings rows start where the inspector's own combos start,
// and are as high, so the panel reads as one column of labels and one of choices.
TEST_F (WidgetInspectorTest, SettingsRowCombosLineUpWithTheInspectorsOwnRows)
{
    juce::MidiKeyboardState state;
    KeyboardWidget keyboard { state, [] { return false; }, [] (bool) {} };
    ChordNameWidget chordName;

    // The element type is written out because the two pointers have different types, and a plain
    // braced list of them could not be deduced.
    for (auto* widget : std::initializer_list<VizWidget*> { &keyboard, &chordName })
    {
        open (*widget, widget->createSettingsEditor ({}));
        auto* editor = inspector->getSettingsEditor();
        ASSERT_NE (editor, nullptr);
        const auto reference = inspector->getFontCombo().getBounds();

        int combos = 0;
        for (auto* child : editor->getChildren())
            if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
            {
                // A combo's bounds are relative to the editor, so the editor's position is added
                // to bring them into the panel's coordinates, where the font combo lies. The span
                // to match is x 58 to 250, at a height of 26.
                const auto bounds = combo->getBounds() + editor->getPosition();
                EXPECT_EQ (bounds.getX(), reference.getX()) << combo->getText();
                EXPECT_EQ (bounds.getRight(), reference.getRight()) << combo->getText();
                EXPECT_EQ (bounds.getHeight(), reference.getHeight()) << combo->getText();
                ++combos;
            }
        // Without this, an editor with no combos among its direct children would pass unchecked.
        EXPECT_GT (combos, 0);
        inspector->close();
    }
}
