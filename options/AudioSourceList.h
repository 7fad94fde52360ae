#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// One meter source as the Devices page shows it; sourceId is the capture-mixer slot
// (0 app audio, 1 desktop audio, 2 audio input).
struct SourceRow
{
    juce::String name;
    int sourceId = 0;
    bool enabled = false;
    bool available = true;
    float gain = 1.0f;
};

// Geometry and painting that the MIDI-input rows and the meter-source rows share: a tick box at
// the row's left and the name after it.
namespace OptionsListRows
{
    // The tick box of a row of w × h: the inner area's leftmost square, 3 px in on every side.
    juce::Rectangle<int> getCheckBox (int width, int height);

    // The outline (and, when ticked, the tick) of a row's box.
    void drawCheckBox (juce::Graphics&, juce::Rectangle<int> box, bool ticked, juce::Colour outline);

    // The name area of a row, leaving reservedRight px free at the inner area's right end.
    juce::Rectangle<int> getNameArea (int width, int height, int reservedRight);
}

// One meter source in the list: a click on the row toggles it, its slider sets the gain.
class SourceRowComponent : public juce::Component
{
public:
    SourceRowComponent();

    std::function<void()> onToggle;
    std::function<void (float)> onGainChanged;
    SourceRow row;
    juce::Slider gainSlider;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
};

// The meter-sources list's model: the rows, with a row component for each visible row.
class AudioSourceListModel : public juce::ListBoxModel
{
public:
    std::vector<SourceRow> rows;
    std::function<void (int sourceId, bool enabled)> onSourceToggled;
    std::function<void (int sourceId, float gain)> onSourceGain;
    juce::ListBox* listBox = nullptr;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;

    void toggleRow (int rowNumber);
    void setRowGain (int rowNumber, float gain);
};
