#include "widgets/audio/OscilloscopeWidget.h"

#include "layouts/LayoutFiles.h"
#include "ui/ColourMaps.h"
#include "ui/RasterWide.h"
#include "ui/ThemePalette.h"
#include "widgets/audio/AudioWidgetDrawing.h"
#include "widgets/audio/SettingsStack.h"

namespace
{
    namespace Keys
    {
        constexpr const char* timeMs = "timeMs";
        constexpr const char* trigger = "trigger";
        constexpr const char* colorMode = "colorMode";
    }

    constexpr float strokeWidth = 1.5f;
    constexpr float glowSize = 30.0f;
    constexpr int glowFeather = 12;
    constexpr juce::uint8 segmentAlpha = 0xF2;
}

OscilloscopeWidget::OscilloscopeWidget (VisualiserTap& t) : tap (t)
{
}

const std::vector<int>& OscilloscopeWidget::windowChoicesMs()
{
    static const std::vector<int> table { 5, 10, 20, 50, 100 };
    return table;
}

void OscilloscopeWidget::refresh()
{
    const double rate = tap.getSampleRate();
    windowSamples = OscilloscopeAnalysis::windowSamples (timeMs, rate);

    // Twice the window, so that a triggered window still fits after the crossing. A window
    // that cannot have changed is neither read nor drawn again.
    const auto frame = watch.next (tap, 2 * windowSamples);
    setAnimating (frame.fresh);
    if (! frame.fresh)
        return;

    tap.readLatestWithMid (left, right, mid, 2 * windowSamples);
    traceWindow = OscilloscopeAnalysis::findTraceWindow (mid, windowSamples, trigger);

    if (colorMode == colourMultiBand)
    {
        if (bandRateChanged (bandRate, rate))
        {
            splitter.prepare (rate);
            bandRate = rate;
        }

        bandColours.resize (mid.size());

        // A local copy keeps the filter state in registers while the colours are stored.
        auto bands = splitter;

        for (size_t i = 0; i < mid.size(); ++i)
            bandColours[i] = bandMixColour (bands.split (mid[i]));

        splitter = bands;
    }

    ++generation;
    repaint();
}

void OscilloscopeWidget::settingsChanged()
{
    watch.invalidate();
    repaint();
}

void OscilloscopeWidget::setColorMap (int index)
{
    colorMode = AudioWidgetDrawing::shiftedColourMode (index);
    settingsChanged();
}

void OscilloscopeWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute (Keys::timeMs, (double) timeMs);
    e.setAttribute (Keys::trigger, trigger);
    e.setAttribute (Keys::colorMode, colorMode);
}

void OscilloscopeWidget::loadSettings (const juce::XmlElement& e)
{
    timeMs = LayoutRead::readFloat (e, Keys::timeMs, timeMs, minTimeMs, maxTimeMs);
    trigger = e.getBoolAttribute (Keys::trigger, trigger);
    colorMode = LayoutChoice::read (e, Keys::colorMode, colorMode, AudioWidgetDrawing::colourModeChoice);
    settingsChanged();
}

std::unique_ptr<juce::Component> OscilloscopeWidget::createSettingsEditor (std::function<void()> onChange)
{
    auto stack = std::make_unique<SettingsStack>();
    auto changed = [this, onChange] { settingsChanged(); if (onChange) onChange(); };
    const auto& table = windowChoicesMs();

    stack->addChoiceRow ("Window", { "5 ms", "10 ms", "20 ms", "50 ms", "100 ms" },
                         AudioWidgetDrawing::findOptionRow (table, (int) timeMs, 0),
                         [this, changed, &table] (int row)
                         {
                             timeMs = (float) table[(size_t) juce::jlimit (0, (int) table.size() - 1, row)];
                             changed();
                         });
    stack->addChoiceRow ("Color", { "Accent", "Multi-band", "Magma", "Viridis", "Ice", "Mono" }, colorMode,
                         [this, changed] (int row) { colorMode = row; changed(); });
    stack->addToggleRow ("Trigger", trigger, [this, changed] (bool on) { trigger = on; changed(); });
    return stack;
}

//==============================================================================
juce::Point<float> OscilloscopeWidget::tracePoint (int k, float w, float h) const noexcept
{
    const float cy = h * 0.5f;
    const float amplitude = 0.9f * h * 0.5f;
    const float v = juce::jlimit (-1.0f, 1.0f, mid[(size_t) (traceWindow.start + k)]);
    return { (float) k * w / (float) (traceWindow.length - 1), cy - v * amplitude };
}

void OscilloscopeWidget::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool glowOn = isGlowEnabled();

    PaintKey backgroundKey;
    backgroundKey.add (ThemePalette::controlBackground).add (ThemePalette::outline);

    PaintKey frameKey;
    frameKey.add ((std::uint64_t) generation).add (colorMode).add (glowOn).add (getCurrentGlowAmount())
            .add (ThemePalette::accent).add (ThemePalette::background);

    if (painter.begin (g, *this, backgroundKey, frameKey))
    {
        if (painter.needsBackground())
        {
            painter.drawBackground ([w, h] (juce::Graphics& b)
            {
                AudioWidgetDrawing::drawPlate (b, { w, h });
                if (w > 0.0f)
                    AudioWidgetDrawing::fillGridLine (b, { 0.0f, (float) (int) (h * 0.5f), w, 1.0f });
            });
        }

        auto& pixels = painter.startFrame();
        paintTrace (pixels, w, h, glowOn);
        painter.endFrame();
    }

    painter.draw (g);
}

void OscilloscopeWidget::paintTrace (juce::Image::BitmapData& pixels, float w, float h, bool glowOn)
{
    if (traceWindow.length < 2 || traceWindow.start + traceWindow.length > (int) mid.size())
        return;

    const int step = OscilloscopeAnalysis::pointStep (traceWindow.length, getWidth());

    if (colorMode == colourMultiBand && bandColours.size() == mid.size())
        paintSegments (pixels, w, h, step);
    else
        paintPath (pixels, w, h, step, glowOn);
}

void OscilloscopeWidget::paintSegments (juce::Image::BitmapData& pixels, float w, float h, int step)
{
    const int n = traceWindow.length;
    const int step2 = OscilloscopeAnalysis::segmentStep (n, step, getWidth());
    const float s = painter.getScale();

    for (int k = step2; k < n; k += step2)
        Raster::blendSegment (pixels, tracePoint (k - step2, w, h) * s, tracePoint (k, w, h) * s, strokeWidth * 0.5f * s,
                              bandColours[(size_t) (traceWindow.start + k)].withAlpha (segmentAlpha).getPixelARGB());
}

void OscilloscopeWidget::paintPath (juce::Image::BitmapData& pixels, float w, float h, int step, bool glowOn)
{
    const int n = traceWindow.length;
    const float s = painter.getScale();
    points.clear();

    for (int k = 0; k < n; k += step)
        points.push_back (tracePoint (k, w, h));

    const bool mapped = colorMode > colourMultiBand;
    const int map = colorMode - 1;

    // The stroked trace's coverage, drawn once: it is the glow's shape too.
    for (auto& p : points)
        p *= s;

    const auto bounds = painter.getPixelBounds();
    tracePlane.setSize (bounds.getWidth(), bounds.getHeight());
    Raster::strokePolyline (tracePlane, points.data(), (int) points.size(), strokeWidth * 0.5f * s);

    if (glowOn && points.size() >= 2)
    {
        glow.setCacheArea (getLocalBounds(), glowFeather);
        glow.configure (mapped ? getColorMapColour (map, 0.75f) : ThemePalette::accent, glowSize);
        glow.beginGlowInto (s).addShapeCoverage (tracePlane);
        glow.finishGlowInto (pixels);
    }

    if (! mapped)
    {
        RasterWide::blendPlane (pixels, tracePlane, ThemePalette::accent.getPixelARGB());
        return;
    }

    // Brightest at the peaks, where the trace is furthest from the centre line.
    PaintKey rampKey;
    rampKey.add (map).add (h).add (s);
    if (rowColours.needsRebuild (bounds.getHeight(), rampKey))
    {
        const auto edge = getColorMapColour (map, 1.0f);
        juce::ColourGradient gradient (edge, w * 0.5f, 0.0f, edge, w * 0.5f, h, false);
        gradient.addColour (0.5, getColorMapColour (map, 0.5f));
        rowColours.fillFromGradient (gradient, 0.0f, h, s);
    }

    RasterWide::blendPlaneByRow (pixels, tracePlane, rowColours.data());
}
