#pragma once

#include "canvas/VizWidget.h"
#include "widgets/WidgetServices.h"
#include "widgets/audio/AudioWidgetPainter.h"
#include "widgets/audio/SpectrumAnalyser.h"
#include "widgets/audio/TapWatch.h"

#include <vector>

// The "spectrum" widget: the magnitude spectrum of the mix's mid signal as a smoothed curve with
// a filled area and a slowly falling peak line, on a log, mel or linear frequency axis from 20 Hz
// and a level axis from -90 to 0 dBFS, with the strongest frequency named as a note.
// Message thread only; all analysis happens in refresh.
class SpectrumWidget : public VizWidget
{
public:
    enum Scale { scaleLog = 0, scaleMel = 1, scaleLinear = 2 };

    static constexpr int defaultOrder = 11;
    static constexpr int defaultColorMap = 1; // Magma
    static constexpr float bottomDb = -90.0f;
    static constexpr float noteThresholdDb = -82.0f;

    explicit SpectrumWidget (VisualiserTap& tap);

    void refresh() override;
    void setColorMap (int index) override;
    void saveSettings (juce::XmlElement&) const override;
    void loadSettings (const juce::XmlElement&) override;
    std::unique_ptr<juce::Component> createSettingsEditor (std::function<void()> onChange) override;
    void paint (juce::Graphics&) override;

    // x of a frequency on an axis of the given width, 0 at 20 Hz and width at the top frequency.
    static float frequencyToX (double frequency, double sampleRate, double width, int scale);
    // The top of the frequency axis: 20 kHz, or half the sample rate when lower.
    static double topFrequency (double sampleRate);
    // The order that "Auto" chooses for a widget of this width.
    static int autoOrderForWidth (int width);

    // The bin with the loudest smoothed level within the drawn range (20 Hz up to the top), or 0.
    int findStrongestBin() const;
    // The frequency of the strongest peak, estimated between its bins; 0 while the strongest bin
    // is at -82 dB or below.
    double getPeakFrequency() const;
    // The note readout ("A4  440 Hz") of that frequency, or empty while it is 0.
    juce::String getNoteReadout() const;

    const SpectrumAnalyser& getAnalyser() const noexcept { return analyser; }
    bool isAutoFFT() const noexcept { return autoFFT; }
    int getScale() const noexcept { return scale; }
    bool isShowingNote() const noexcept { return showNote; }
    int getColorMap() const noexcept { return colorMap; }

    // What the tap brought each frame, and how many frames were analysed.
    const TapWatch& getTapWatch() const noexcept { return watch; }
    const AudioWidgetPainter& getPainter() const noexcept { return painter; }

private:
    // A setting the analysis or the picture depends on has changed.
    void settingsChanged();
    juce::ColourGradient makeGradient (juce::Rectangle<float> plot, float alpha) const;
    void paintBackground (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintCurves (juce::Image::BitmapData& pixels, juce::Rectangle<float> plot, bool glowOn);
    void updateNoteStamp (float pixelScale, juce::Rectangle<float> plot);
    void updateFilledBackground (const juce::Image::BitmapData& background, const juce::PixelARGB* colours,
                                 bool perPixel, const PaintKey& key);
    // The smoothed curve through points (quadratics to the midpoints), cut into short straight
    // pieces, in frame pixels.
    static void flattenSmoothCurve (const std::vector<juce::Point<float>>& points, float pixelScale,
                                    std::vector<juce::Point<float>>& out);

    VisualiserTap& tap;
    SpectrumAnalyser analyser;
    TapWatch watch;
    bool autoFFT = true;
    int scale = scaleLog;
    bool showNote = true;
    int colorMap = defaultColorMap;
    std::vector<float> left, right, mid;
    std::vector<juce::Point<float>> curvePoints, peakPoints; // reused from paint to paint
    std::vector<float> binX;     // per bin, the x its point lands on; negative below the axis
    std::uint64_t binKey = 0;

    AudioWidgetPainter painter;
    std::uint32_t generation = 0; // counts new analyses
    std::vector<juce::Point<float>> curveLine, peakLine;     // flattened, frame pixels
    CoveragePlane coverage, glowPlane;
    std::vector<float> glowProfile;
    std::vector<juce::Point<float>> glowLine;
    CoverageRaster fillRaster;
    ColourRamp fillColours, strokeColours;

    // The background with the fill blended over it whole, copied where the fill covers pixels the
    // glow left alone; rebuilt with the background or the fill's colours.
    juce::Image filledBackground;
    std::uint64_t filledKey = 0;
    std::vector<int> glowLowestRow; // per glow-plane column, the lowest row the glow wrote; -1 for none
    std::vector<int> copyFromRow;   // per frame column, the first row below the glow's reach
    TextStamp noteStamp;
    int noteHz = -1;
    int noteNumber = 0;
    juce::String noteText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumWidget)
};
