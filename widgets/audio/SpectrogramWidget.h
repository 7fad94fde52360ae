#pragma once

#include "canvas/VizWidget.h"
#include "widgets/WidgetServices.h"
#include "widgets/audio/SpectrogramAnalyser.h"
#include "widgets/audio/TapWatch.h"

#include <vector>

// The "spectrogram" widget: a scrolling time-frequency picture of the mix's mid signal, one new
// pixel column per frame at the right edge, frequencies on a log axis from the top (20 kHz or
// half the sample rate) down to 20 Hz, coloured through a 256-entry table of a colour map.
// The picture is a ring of columns in an image of the widget's size. Message thread only.
class SpectrogramWidget : public VizWidget
{
public:
    static constexpr int defaultOrder = 12;
    static constexpr float defaultSmoothAlpha = 0.75f;
    static constexpr float defaultTilt = 3.0f;
    static constexpr float maxTilt = 6.0f;
    static constexpr int defaultColorMap = 1; // Magma
    static constexpr int minImageSide = 4;
    // What a spectrogram without a picture yet shows in the dark theme: its background. In the
    // light theme it shows the light background.
    static constexpr juce::uint32 emptyColour = 0xFF0A0A0C;
    // In the light theme the quiet end of a map fades in from the background over this much of
    // the scale, so that silence is not a black block on a light canvas. Below it the picture
    // takes new colours at once when the theme or the map changes.
    static constexpr float lightThemeFadeIn = 0.3f;

    explicit SpectrogramWidget (VisualiserTap& tap);

    void resized() override;
    void refresh() override;
    void setColorMap (int index) override;
    void saveSettings (juce::XmlElement&) const override;
    void loadSettings (const juce::XmlElement&) override;
    std::unique_ptr<juce::Component> createSettingsEditor (std::function<void()> onChange) override;
    void paint (juce::Graphics&) override;

    void setFftOrder (int order);
    // The order that "Auto" chooses for an image of this height.
    static int autoOrderForHeight (int height);

    const SpectrogramAnalyser& getAnalyser() const noexcept { return analyser; }
    const std::vector<float>& getColumn() const noexcept { return column; }
    const juce::Image& getImage() const noexcept { return image; }
    int getWriteColumn() const noexcept { return writeColumn; }
    bool isImageReady() const noexcept { return imageReady; }
    bool isReassigning() const noexcept { return reassign; }
    float getSmoothAlpha() const noexcept { return smoothAlpha; }
    bool isAutoFft() const noexcept { return autoFft; }
    int getFftOrder() const noexcept { return fftOrder; }
    int getOrderInUse() const noexcept { return analyser.getOrder(); }
    float getTilt() const noexcept { return tilt; }
    int getColorMap() const noexcept { return colorMap; }
    juce::Colour getLutColour (int index) const { return colourLut[(size_t) juce::jlimit (0, 255, index)]; }

    // What the tap brought each frame, and how many frames were analysed.
    const TapWatch& getTapWatch() const noexcept { return watch; }

private:
    // A setting the analysis or the picture depends on has changed.
    void settingsChanged();
    // True when the table was rebuilt. The quiet part of the picture (below the fade-in level)
    // then takes the new table's colours; sound already drawn keeps its own until it scrolls off.
    bool updateColourTable();
    void recolourQuietPixels (const std::vector<juce::Colour>& oldTable);
    void writeNewColumn();

    VisualiserTap& tap;
    SpectrogramAnalyser analyser;
    bool reassign = false;
    float smoothAlpha = defaultSmoothAlpha;
    bool autoFft = true;
    int fftOrder = defaultOrder;
    float tilt = defaultTilt;
    int colorMap = defaultColorMap;

    std::vector<float> column;
    std::vector<juce::Colour> colourLut;
    int lutMap = -1;
    juce::Colour lutAccent, lutBackground;

    juce::Image image;
    int writeColumn = 0;
    bool imageReady = false;
    // The newest columns that are copies of one another; the picture is all one column once
    // this reaches the width. The pixels of the last column written, for the comparison.
    int uniformColumns = 0;
    std::vector<juce::uint32> columnPixels, previousColumnPixels;
    TapWatch watch;
    std::vector<float> left, right, mid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramWidget)
};
