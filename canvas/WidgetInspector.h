#pragma once

#include "canvas/VizWidget.h"
#include "ui/Buttons.h"
#include "ui/KeyFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A combo box whose owner refills its items just before the popup list opens. */
class RefreshingComboBox : public juce::ComboBox
{
public:
    std::function<void()> onBeforePopup;

    void showPopup() override;
};

/**
    The floating "WIDGET OPTIONS" panel for one widget: its font, glow and MIDI device rows, the
    widget's own settings editor, and the Duplicate and Remove buttons.

    The panel never changes the widget itself: every user change goes out through a callback and
    the owner applies it. It holds the widget's settings editor, which points at its widget, so it
    watches the widget and drops that editor as soon as the widget is being deleted.
    Message thread only.
*/
class WidgetInspector : public juce::Component,
                        private juce::ComponentListener
{
public:
    /** Lists MIDI devices through the widget framework's default devices. */
    WidgetInspector();
    /** Lists MIDI devices through these devices instead, which must outlive the inspector. */
    explicit WidgetInspector (WidgetMidiInputDevices& midiDevices);
    ~WidgetInspector() override;

    /** An empty name means the global font. */
    std::function<void (const juce::String& fontName)> onFontChanged;
    std::function<void (bool on, double amount)> onGlowChanged;
    /** Both empty means following all devices. */
    std::function<void (const juce::String& id, const juce::String& name)> onMidiDeviceChanged;
    std::function<void()> onClose;
    std::function<void()> onDuplicate;
    std::function<void()> onRemove;

    /** Fills the rows for a widget and takes its settings editor (null when it has none); calls no
        callback and changes no widget. */
    void setTarget (const juce::String& title, const juce::String& fontName,
                    std::unique_ptr<juce::Component> settingsEditor, VizWidget* widget);

    /** Deletes the settings editor, hides the MIDI row and the panel. */
    void close();

    int getPreferredHeight() const;

    /** Rebuilds the MIDI device list and selects the target's device in it. */
    void refreshMidiDevices();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    //==============================================================================
    // Read by tests and by the owner's layout.
    juce::Rectangle<int> getCloseBox() const noexcept { return closeBox; }
    juce::Component* getSettingsEditor() const noexcept { return settingsEditor.get(); }
    VizWidget* getTargetWidget() const noexcept { return target; }
    bool isMidiRowShown() const noexcept { return midiRowShown; }
    double getGlowAmount() const noexcept { return glowAmount; }

    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    juce::ComboBox& getFontCombo() noexcept { return fontCombo; }
    ToggleSwitch& getGlowSwitch() noexcept { return glowSwitch; }
    juce::Slider& getGlowAmountSlider() noexcept { return glowAmountSlider; }
    RefreshingComboBox& getMidiCombo() noexcept { return midiCombo; }
    const juce::Label& getMidiLabel() const noexcept { return midiLabel; }
    IconTextButton& getDuplicateButton() noexcept { return duplicateButton; }
    IconTextButton& getRemoveButton() noexcept { return removeButton; }

    /** Item ids of the combo boxes. */
    static constexpr int defaultFontItemId = 1;
    static constexpr int allDevicesItemId = 1;
    static constexpr int firstListItemId = 2;
    static constexpr int disconnectedItemId = 900;

    // The width of the label column of the rows; a settings editor's own rows line up with it.
    static constexpr int labelColumnWidth = 44;

private:
    void build();
    void applyColours();
    void fontChosen();
    void glowSwitched (bool on);
    void notifyGlowChanged();
    void deviceChosen();
    void watch (VizWidget* widget);
    void componentBeingDeleted (juce::Component&) override;

    WidgetMidiInputDevices* devices = nullptr;   // null: the framework's default devices

    juce::Label titleLabel;

    juce::Label fontLabel;
    juce::ComboBox fontCombo;
    juce::StringArray fontNames;

    juce::Label glowLabel;
    ToggleSwitch glowSwitch;
    juce::Slider glowAmountSlider;
    // The amount reported with the switch: the widget's own until the slider is moved, so that
    // toggling never rounds a stored amount to the slider's step.
    double glowAmount = 1.0;

    juce::Label midiLabel;
    RefreshingComboBox midiCombo;
    juce::StringArray midiDeviceIds;
    juce::StringArray midiDeviceNames;
    bool midiRowShown = false;
    juce::String currentMidiDeviceId;
    juce::String currentMidiDeviceName;

    std::unique_ptr<juce::Component> settingsEditor;
    VizWidget* target = nullptr;

    IconTextButton duplicateButton { "Duplicate" };
    IconTextButton removeButton { "Remove" };

    juce::Rectangle<int> closeBox;
    int settingsEditorHeight = 0;

    // The font, MIDI and settings combos hand the keys back to the editor after their popups.
    ComboPopupKeyReturn comboKeys { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetInspector)
};
