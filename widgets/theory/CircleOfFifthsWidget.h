/*
 * Wraps a single circle-of-fifths chart as a canvas widget with one saved option, the root
 * highlight.
 */
#pragma once

#include "canvas/VizWidget.h"
#include "widgets/theory/CircleOfFifthsChart.h"

// The twelve pitch classes on the circle of fifths, the played ones lit and joined.
class CircleOfFifthsWidget : public VizWidget
{
public:
    CircleOfFifthsWidget();

    void resized() override;
    void fontChanged() override;
    void setMusicState (const MusicState&) override;
    void saveSettings (juce::XmlElement&) const override;
    void loadSettings (const juce::XmlElement&) override;
    bool acceptsMidiInput() const override { return true; }
    std::unique_ptr<juce::Component> createSettingsEditor (std::function<void()> onChange) override;

    void setHighlightRoot (bool);
    bool getHighlightRoot() const noexcept { return highlightRoot; }

    // Setting the root highlight directly on the chart leaves highlightRoot, the value that is
    // saved, as it was; use the widget's setHighlightRoot instead.
    CircleOfFifthsChart& getChart() noexcept { return chart; }

private:
    CircleOfFifthsChart chart;
    bool highlightRoot = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleOfFifthsWidget)
};
