#include "canvas/WidgetInspector.h"

#include "ui/FontRegistry.h"
#include "ui/LookDefaults.h"
#include "ui/ThemePalette.h"

namespace
{
    constexpr int headerHeight = 52;
    constexpr int footerHeight = 56;
    constexpr int sideMargin = 14;
    constexpr int rowHeight = 26;
    constexpr int rowGap = 6;
    constexpr int labelColumnWidth = WidgetInspector::labelColumnWidth;
    constexpr int switchColumnWidth = 44;
    constexpr int settingsEditorGap = 10;

    constexpr int rowsTop = 12;      // between the header and the first row
    constexpr int rowsBottom = 12;   // between the last row and the footer

    constexpr int heightWithoutMidiRow = headerHeight + rowsTop + rowHeight + rowGap + rowHeight
                                       + rowsBottom + footerHeight;
    constexpr int midiRowExtra = rowGap + rowHeight;

    // Takes up to want pixels from the rest of a column and returns what it got.
    int take (int& rest, int want)
    {
        const auto got = juce::jmin (rest, want);
        rest -= got;
        return got;
    }
}

//==============================================================================
void RefreshingComboBox::showPopup()
{
    if (onBeforePopup)
        onBeforePopup();

    juce::ComboBox::showPopup();
}

//==============================================================================
WidgetInspector::WidgetInspector()
{
    build();
}

WidgetInspector::WidgetInspector (WidgetMidiInputDevices& midiDevices)
    : devices (&midiDevices)
{
    build();
}

WidgetInspector::~WidgetInspector()
{
    // The settings editor points at its widget: it goes first, while the widget still exists.
    settingsEditor.reset();
    watch (nullptr);
}

void WidgetInspector::build()
{
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setFont (getInterfaceFont (13.5f, 600));
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    for (auto* label : { &fontLabel, &glowLabel, &midiLabel })
        label->setJustificationType (juce::Justification::centredLeft);

    applyColours();

    fontLabel.setText ("Font", juce::dontSendNotification);
    addAndMakeVisible (fontLabel);

    fontNames = getInterfaceFontChoices();
    fontCombo.addItem ("Default (global)", defaultFontItemId);
    for (int i = 0; i < fontNames.size(); ++i)
        if (fontNames[i].isNotEmpty())
            fontCombo.addItem (fontNames[i], i + firstListItemId);
    fontCombo.onChange = [this] { fontChosen(); };
    addAndMakeVisible (fontCombo);

    glowLabel.setText ("Glow", juce::dontSendNotification);
    addAndMakeVisible (glowLabel);
    glowSwitch.onChange = [this] (bool on) { glowSwitched (on); };
    addAndMakeVisible (glowSwitch);

    // The slider spans the widgets' whole amount range, so a stored amount is shown as it is.
    glowAmountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    glowAmountSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    glowAmountSlider.setRange (0.0, (double) LookDefaults::maxGlowAmount, 0.05);
    glowAmountSlider.setValue (glowAmount, juce::dontSendNotification);
    glowAmountSlider.onValueChange = [this]
    {
        glowAmount = glowAmountSlider.getValue();
        notifyGlowChanged();
    };
    addChildComponent (glowAmountSlider);

    midiLabel.setText ("MIDI", juce::dontSendNotification);
    addChildComponent (midiLabel);
    midiCombo.onBeforePopup = [this] { refreshMidiDevices(); };
    midiCombo.onChange = [this] { deviceChosen(); };
    addChildComponent (midiCombo);

    duplicateButton.setStyle (buttonStyleField);
    duplicateButton.onClick = [this]
    {
        if (onDuplicate)
            onDuplicate();
    };
    addAndMakeVisible (duplicateButton);

    removeButton.setStyle (buttonStyleAccent);
    removeButton.onClick = [this]
    {
        if (onRemove)
            onRemove();
    };
    addAndMakeVisible (removeButton);
}

// The labels keep their colours as set, so a theme change passes them the new palette here.
void WidgetInspector::applyColours()
{
    titleLabel.setColour (juce::Label::textColourId, ThemePalette::text);

    for (auto* label : { &fontLabel, &glowLabel, &midiLabel })
        label->setColour (juce::Label::textColourId, ThemePalette::textSecondary);
}

void WidgetInspector::lookAndFeelChanged()
{
    applyColours();
}

//==============================================================================
void WidgetInspector::setTarget (const juce::String& title, const juce::String& fontName,
                                 std::unique_ptr<juce::Component> newSettingsEditor, VizWidget* widget)
{
    titleLabel.setText (title, juce::dontSendNotification);

    const auto fontIndex = fontName.isNotEmpty() ? fontNames.indexOf (fontName, false) : -1;
    fontCombo.setSelectedId (fontIndex >= 0 ? fontIndex + firstListItemId : defaultFontItemId,
                             juce::dontSendNotification);

    if (widget != nullptr)
    {
        glowSwitch.setOn (widget->getGlow(), false);
        glowAmount = (double) widget->getGlowAmount();
        glowAmountSlider.setValue (glowAmount, juce::dontSendNotification);
    }

    glowAmountSlider.setVisible (glowSwitch.isOn());

    midiRowShown = widget != nullptr && widget->acceptsMidiInput();

    if (midiRowShown)
    {
        currentMidiDeviceId = widget->getMidiDeviceId();
        currentMidiDeviceName = widget->getMidiDeviceName();
        refreshMidiDevices();
    }

    midiLabel.setVisible (midiRowShown);
    midiCombo.setVisible (midiRowShown);

    // The old editor may point at the old widget, so it goes before the new target is watched.
    settingsEditor = std::move (newSettingsEditor);
    watch (widget);

    if (settingsEditor != nullptr)
    {
        settingsEditorHeight = settingsEditor->getHeight();
        addAndMakeVisible (*settingsEditor);
    }
    else
    {
        settingsEditorHeight = 0;
    }

    resized();
}

void WidgetInspector::close()
{
    settingsEditor.reset();
    settingsEditorHeight = 0;
    watch (nullptr);

    midiRowShown = false;
    midiLabel.setVisible (false);
    midiCombo.setVisible (false);

    setVisible (false);
}

int WidgetInspector::getPreferredHeight() const
{
    const auto withoutEditor = heightWithoutMidiRow + (midiRowShown ? midiRowExtra : 0);

    if (settingsEditor == nullptr)
        return withoutEditor;

    return withoutEditor + settingsEditorGap + settingsEditorHeight;
}

void WidgetInspector::watch (VizWidget* widget)
{
    if (target == widget)
        return;

    if (target != nullptr)
        target->removeComponentListener (this);

    target = widget;

    if (target != nullptr)
        target->addComponentListener (this);
}

void WidgetInspector::componentBeingDeleted (juce::Component& component)
{
    if (&component != target)
        return;

    // A widget deleted behind the panel's back must not leave its settings editor pointing at it.
    target->removeComponentListener (this);
    target = nullptr;
    close();
}

//==============================================================================
void WidgetInspector::refreshMidiDevices()
{
    midiCombo.clear (juce::dontSendNotification);
    midiCombo.addItem ("All devices", allDevicesItemId);

    midiDeviceIds.clearQuick();
    midiDeviceNames.clearQuick();

    auto& source = devices != nullptr ? *devices : WidgetMidiInputDevices::getDefault();
    const auto available = source.getAvailableDevices();

    for (int i = 0; i < available.size(); ++i)
    {
        midiDeviceIds.add (available[i].identifier);
        midiDeviceNames.add (available[i].name);

        if (available[i].name.isNotEmpty())
            midiCombo.addItem (available[i].name, i + firstListItemId);
    }

    if (currentMidiDeviceId.isEmpty())
    {
        midiCombo.setSelectedId (allDevicesItemId, juce::dontSendNotification);
        return;
    }

    auto index = midiDeviceIds.indexOf (currentMidiDeviceId, false);

    if (index < 0)
        index = midiDeviceNames.indexOf (currentMidiDeviceName, false);

    // A device found only under an empty name has no item; it is shown as disconnected.
    if (index >= 0 && midiDeviceNames[index].isNotEmpty())
    {
        midiCombo.setSelectedId (index + firstListItemId, juce::dontSendNotification);
        return;
    }

    midiCombo.addItem (currentMidiDeviceName + " (disconnected)", disconnectedItemId);
    midiCombo.setSelectedId (disconnectedItemId, juce::dontSendNotification);
}

void WidgetInspector::deviceChosen()
{
    const auto id = midiCombo.getSelectedId();

    if (id == disconnectedItemId || id == 0)
        return;

    juce::String deviceId, deviceName;

    if (id != allDevicesItemId)
    {
        const auto index = id - firstListItemId;

        if (index < 0 || index >= midiDeviceIds.size())
            return;

        deviceId = midiDeviceIds[index];
        deviceName = midiDeviceNames[index];
    }

    currentMidiDeviceId = deviceId;
    currentMidiDeviceName = deviceName;

    if (onMidiDeviceChanged)
        onMidiDeviceChanged (deviceId, deviceName);
}

void WidgetInspector::fontChosen()
{
    const auto index = fontCombo.getSelectedId() - firstListItemId;
    const auto name = index >= 0 && index < fontNames.size() ? fontNames[index] : juce::String();

    if (onFontChanged)
        onFontChanged (name);
}

void WidgetInspector::glowSwitched (bool on)
{
    glowAmountSlider.setVisible (on);
    resized();
    notifyGlowChanged();
}

void WidgetInspector::notifyGlowChanged()
{
    if (onGlowChanged)
        onGlowChanged (glowSwitch.isOn(), glowAmount);
}

//==============================================================================
void WidgetInspector::mouseUp (const juce::MouseEvent& e)
{
    if (closeBox.contains (e.getPosition()) && onClose)
        onClose();
}

void WidgetInspector::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    closeBox = { w - 32, 15, 18, 18 };
    titleLabel.setBounds (33, 9, w - 60, 18);

    const auto header = juce::jmin (h, headerHeight);
    const auto footer = juce::jmin (h - header, footerHeight);
    const auto inner = juce::jmax (w - 2 * sideMargin, 0);
    const auto labelWidth = juce::jmin (inner, labelColumnWidth);

    const auto halfWidth = (w - 36) / 2;
    const auto duplicateWidth = juce::jmin (inner, halfWidth);
    const auto buttonGap = juce::jmin (inner - duplicateWidth, 8);
    const auto buttonY = h - footer + (footer - 32) / 2;
    duplicateButton.setBounds (sideMargin, buttonY, duplicateWidth, 32);
    removeButton.setBounds (sideMargin + duplicateWidth + buttonGap, buttonY,
                            juce::jmin (inner - duplicateWidth - buttonGap, halfWidth), 32);

    auto y = header + rowsTop;
    auto rest = juce::jmax (h - header - footer - rowsTop - rowsBottom, 0);

    auto placeRow = [&] (juce::Label& label, int height)
    {
        label.setBounds (sideMargin, y, labelWidth, height);
    };

    auto fontRow = take (rest, rowHeight);
    placeRow (fontLabel, fontRow);
    fontCombo.setBounds (sideMargin + labelWidth, y, inner - labelWidth, fontRow);
    y += fontRow;
    y += take (rest, rowGap);

    auto glowRow = take (rest, rowHeight);
    placeRow (glowLabel, glowRow);
    const auto switchColumn = juce::jmin (inner - labelWidth, switchColumnWidth);
    const auto switchBox = juce::Rectangle<int> (sideMargin + labelWidth, y, switchColumn, glowRow);
    glowSwitch.setBounds (switchBox.withSizeKeepingCentre (40, 22));

    if (glowAmountSlider.isVisible())
    {
        const auto sliderGap = juce::jmin (inner - labelWidth - switchColumn, 8);
        const auto sliderX = sideMargin + labelWidth + switchColumn + sliderGap;
        glowAmountSlider.setBounds (sliderX, y + (glowRow - 20) / 2,
                                    inner - labelWidth - switchColumn - sliderGap, 20);
    }

    y += glowRow;

    if (midiRowShown)
    {
        y += take (rest, rowGap);
        auto midiRow = take (rest, rowHeight);
        placeRow (midiLabel, midiRow);
        midiCombo.setBounds (sideMargin + labelWidth, y, inner - labelWidth, midiRow);
        y += midiRow;
    }

    if (settingsEditor != nullptr)
    {
        y += take (rest, settingsEditorGap);
        settingsEditor->setBounds (sideMargin, y, inner, juce::jmin (rest, settingsEditorHeight));
        settingsEditor->resized();
    }
}

void WidgetInspector::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, (float) juce::jmax (w - 1, 0),
                                                (float) juce::jmax (h - 1, 0));

    g.setColour (ThemePalette::overlayBackground);
    g.fillRoundedRectangle (bounds, 11.0f);
    g.setColour (ThemePalette::overlayOutline);
    g.drawRoundedRectangle (bounds, 11.0f, 1.0f);

    g.setColour (ThemePalette::accent);
    g.fillRoundedRectangle (14.0f, (float) juce::jmin (h, headerHeight) / 2.0f - 4.5f, 9.0f, 9.0f, 2.0f);

    g.setColour (ThemePalette::textFaint);
    g.setFont (getNoteFont (10.0f, 500).withExtraKerningFactor (0.12f));
    g.drawText ("WIDGET OPTIONS", juce::Rectangle<int> (33, 27, w - 60, 12), juce::Justification::topLeft, false);

    g.setColour (ThemePalette::textDim);
    const auto cross = closeBox.toFloat().reduced (4.5f);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.4f);
    g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, 1.4f);

    if ((float) w - 1.5f > 1.5f)
    {
        g.setColour (ThemePalette::separator);
        g.fillRect (juce::Rectangle<float> (1.5f, (float) headerHeight, (float) w - 3.0f, 1.0f));
        g.fillRect (juce::Rectangle<float> (1.5f, (float) (h - footerHeight), (float) w - 3.0f, 1.0f));
    }
}
