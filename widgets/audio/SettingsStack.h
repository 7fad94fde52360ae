#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The settings editor of every audio widget: rows of a label and a combo box, or a full-width
// toggle, 220 px wide on a 32 px pitch. It owns every component it makes.
class SettingsStack : public juce::Component
{
public:
    static constexpr int stackWidth = 220;
    static constexpr int rowHeight = 26;
    static constexpr int rowPitch = 32;
    static constexpr int labelWidth = 96;
    static constexpr int minControlWidth = 60;

    // The items get the ids 1..n in order (an empty item is skipped but keeps its id); the row
    // opens on the item at selectedIndex, or on nothing when the index is outside the list. A
    // change by the user calls back with the chosen item's index.
    juce::ComboBox& addChoiceRow (const juce::String& labelText, const juce::StringArray& items,
                                  int selectedIndex, std::function<void (int)> callback);

    // A full-width toggle that calls back with its new state when clicked.
    juce::ToggleButton& addToggleRow (const juce::String& text, bool state, std::function<void (bool)> callback);

    int getNumRows() const noexcept { return (int) rows.size(); }

    void resized() override;

private:
    struct Row
    {
        juce::Label* label = nullptr; // none for a toggle row
        juce::Component* control = nullptr;
    };

    void appendRow (Row row);

    std::vector<std::unique_ptr<juce::Component>> children;
    std::vector<Row> rows;
};
