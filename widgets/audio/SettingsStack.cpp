#include "widgets/audio/SettingsStack.h"

#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

juce::ComboBox& SettingsStack::addChoiceRow (const juce::String& labelText, const juce::StringArray& items,
                                             int selectedIndex, std::function<void (int)> callback)
{
    auto label = std::make_unique<juce::Label> (juce::String(), labelText);
    label->setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    label->setFont (getInterfaceFont (12.0f, 400));

    auto combo = std::make_unique<juce::ComboBox>();

    for (int i = 0; i < items.size(); ++i)
        if (items[i].isNotEmpty())
            combo->addItem (items[i], i + 1);

    if (selectedIndex >= 0 && selectedIndex < items.size())
        combo->setSelectedId (selectedIndex + 1, juce::dontSendNotification);

    auto* comboPtr = combo.get();
    combo->onChange = [comboPtr, callback = std::move (callback)]
    {
        if (callback != nullptr && comboPtr->getSelectedId() > 0)
            callback (comboPtr->getSelectedId() - 1);
    };

    Row row { label.get(), combo.get() };
    children.push_back (std::move (label));
    children.push_back (std::move (combo));
    appendRow (row);
    return *comboPtr;
}

juce::ToggleButton& SettingsStack::addToggleRow (const juce::String& text, bool state, std::function<void (bool)> callback)
{
    auto toggle = std::make_unique<juce::ToggleButton> (text);
    toggle->setColour (juce::ToggleButton::textColourId, ThemePalette::textSecondary);
    toggle->setToggleState (state, juce::dontSendNotification);

    auto* togglePtr = toggle.get();
    toggle->onClick = [togglePtr, callback = std::move (callback)]
    {
        if (callback != nullptr)
            callback (togglePtr->getToggleState());
    };

    Row row { nullptr, toggle.get() };
    children.push_back (std::move (toggle));
    appendRow (row);
    return *togglePtr;
}

void SettingsStack::appendRow (Row row)
{
    if (row.label != nullptr)
        addAndMakeVisible (row.label);

    addAndMakeVisible (row.control);
    rows.push_back (row);

    // The stack keeps its position and grows by one row.
    setSize (stackWidth, rowPitch * (int) rows.size());
    resized();
}

void SettingsStack::resized()
{
    for (size_t k = 0; k < rows.size(); ++k)
    {
        const auto y = rowPitch * (int) k;
        const auto& row = rows[k];

        if (row.label != nullptr)
        {
            row.label->setBounds (0, y, labelWidth, rowHeight);
            row.control->setBounds (labelWidth, y, juce::jmax (getWidth() - labelWidth, minControlWidth), rowHeight);
        }
        else
        {
            row.control->setBounds (0, y, getWidth(), rowHeight);
        }
    }
}
