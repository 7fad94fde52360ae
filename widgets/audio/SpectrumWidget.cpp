#include "widgets/audio/SpectrumWidget.h"

#include "ui/ColourMaps.h"
#include "ui/Glow.h"
#include "ui/ThemePalette.h"
#include "widgets/audio/AudioWidgetDrawing.h"
#include "widgets/audio/SettingsStack.h"
#include "widgets/audio/SpectralCommon.h"

namespace
{
    namespace Keys
    {
        constexpr const char* autoFFT = "autoFFT";
        constexpr const char* fftOrder = "fftOrder";
        constexpr const char* scale = "scale";
        constexpr const char* showNote = "showNote";
        constexpr const char* colorMap = "colorMap";
    }

    constexpr double lowestFrequency = 20.0;

    // The orders behind the "FFT size" rows after "Auto".
    const std::vector<int>& orderTable()
    {
        static const std::vector<int> table { 10, 11, 12, 13 };
        return table;
    }

    double mel (double f) { return 2595.0 * std::log10 (1.0 + f / 700.0); }

    // One point per pixel column: a bin that lands within 1 px of the last point merges into it.
    void addPoint (std::vector<juce::Point<float>>& points, float x, float y)
    {
        if (points.empty() || x >= points.back().x + 1.0f)
            points.push_back ({ x, y });
        else
            points.back().y = juce::jmin (points.back().y, y); // the louder of the merged bins
    }
}

SpectrumWidget::SpectrumWidget (VisualiserTap& t)
    : tap (t)
{
    analyser.setOrder (defaultOrder);
}

//==============================================================================
double SpectrumWidget::topFrequency (double sampleRate)
{
    return juce::jmax (21.0, juce::jmin (20000.0, sampleRate * 0.5));
}

float SpectrumWidget::frequencyToX (double frequency, double sampleRate, double width, int axisScale)
{
    const auto top = topFrequency (sampleRate);
    const auto f = frequency < lowestFrequency || ! std::isfinite (frequency) ? lowestFrequency
                                                                              : juce::jmin (top, frequency);
    double t = 0.0;

    if (axisScale == scaleMel)
        t = (mel (f) - mel (lowestFrequency)) / (mel (top) - mel (lowestFrequency));
    else if (axisScale == scaleLinear)
        t = (f - lowestFrequency) / (top - lowestFrequency);
    else
        t = (std::log (f) - std::log (lowestFrequency)) / (std::log (top) - std::log (lowestFrequency));

    return (float) (juce::jlimit (0.0, 1.0, t) * width);
}

int SpectrumWidget::autoOrderForWidth (int width)
{
    return width > 900 ? 13 : width > 450 ? 12 : 11;
}

//==============================================================================
void SpectrumWidget::refresh()
{
    const auto orderBefore = analyser.getOrder();
    if (autoFFT)
        analyser.setOrder (autoOrderForWidth (getWidth()));

    const auto frame = watch.next (tap, analyser.getSize());

    if (frame.fresh)
    {
        if (frame.silent)
        {
            analyser.measureSilence();
        }
        else
        {
            tap.readLatestWithMid (left, right, mid, analyser.getSize());
            analyser.measure (mid.data(), (int) mid.size());
        }
    }

    // A new order drops the curves to the floor, a new rate moves the axis.
    const bool moved = analyser.advance (bottomDb);
    setAnimating (moved);
    if (moved || frame.reshaped || analyser.getOrder() != orderBefore)
    {
        ++generation;
        repaint();
    }
}

void SpectrumWidget::settingsChanged()
{
    watch.invalidate();
    repaint();
}

int SpectrumWidget::findStrongestBin() const
{
    const auto& smoothed = analyser.getSmoothedDb();
    const auto n = analyser.getSize();
    const auto sampleRate = tap.getSampleRate();
    if (n <= 0 || ! (sampleRate > 0.0))
        return 0;

    // Only bins the axis draws: DC and the rumble below 20 Hz never name a note.
    const auto binWidth = sampleRate / n;
    const auto first = juce::jmax (1, (int) std::ceil (lowestFrequency / binWidth));
    const auto last = juce::jmin (n / 2 - 1, (int) std::floor (topFrequency (sampleRate) / binWidth));

    int best = 0;
    for (int k = first; k <= last; ++k)
        if (best == 0 || smoothed[(size_t) k] > smoothed[(size_t) best])
            best = k;

    return best;
}

double SpectrumWidget::getPeakFrequency() const
{
    const auto bin = findStrongestBin();
    if (bin <= 0 || analyser.getSmoothedDb()[(size_t) bin] <= noteThresholdDb)
        return 0.0;

    return interpolatePeakBin (analyser.getSmoothedDb(), bin) * tap.getSampleRate() / analyser.getSize();
}

juce::String SpectrumWidget::getNoteReadout() const
{
    const auto frequency = getPeakFrequency();
    if (! (frequency > 0.0))
        return {};

    return noteNameForFrequency (frequency) + "  " + juce::String ((int) frequency) + " Hz";
}

//==============================================================================
void SpectrumWidget::setColorMap (int index)
{
    colorMap = index;
    settingsChanged();
}

void SpectrumWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute (Keys::autoFFT, autoFFT);
    e.setAttribute (Keys::fftOrder, analyser.getOrder());
    e.setAttribute (Keys::scale, scale);
    e.setAttribute (Keys::showNote, showNote);
    e.setAttribute (Keys::colorMap, colorMap);
}

void SpectrumWidget::loadSettings (const juce::XmlElement& e)
{
    autoFFT = e.getBoolAttribute (Keys::autoFFT, autoFFT);
    analyser.setOrder (LayoutChoice::read (e, Keys::fftOrder, analyser.getOrder(),
                                           LayoutChoice::clamped (SpectrumAnalyser::minOrder, SpectrumAnalyser::maxOrder,
                                                                  defaultOrder)));
    // Any scale but Mel and Linear draws the logarithmic axis.
    scale = LayoutChoice::read (e, Keys::scale, scale, LayoutChoice::orFallback (scaleLog, scaleLinear, scaleLog));
    showNote = e.getBoolAttribute (Keys::showNote, showNote);
    colorMap = LayoutChoice::read (e, Keys::colorMap, colorMap, AudioWidgetDrawing::colourMapChoice);
    settingsChanged();
}

std::unique_ptr<juce::Component> SpectrumWidget::createSettingsEditor (std::function<void()> onChange)
{
    auto stack = std::make_unique<SettingsStack>();
    auto changed = [this, onChange] { settingsChanged(); if (onChange) onChange(); };

    const auto sizeRow = autoFFT ? 0 : AudioWidgetDrawing::findOptionRow (orderTable(), analyser.getOrder(), 1, 1);
    stack->addChoiceRow ("FFT size", { "Auto", "1024", "2048", "4096", "8192" }, sizeRow, [this, changed] (int row)
    {
        // "Auto" keeps the current order until the next frame picks one for the width.
        autoFFT = row <= 0;
        if (! autoFFT)
            analyser.setOrder (orderTable()[(size_t) juce::jmin (row - 1, (int) orderTable().size() - 1)]);
        changed();
    });

    stack->addChoiceRow ("Color", getColorMapNames(), colorMap, [this, changed] (int row)
    {
        colorMap = row;
        changed();
    });

    stack->addChoiceRow ("Scale", { "Log", "Mel", "Linear" }, scale, [this, changed] (int row)
    {
        scale = row;
        changed();
    });

    stack->addToggleRow ("Show note", showNote, [this, changed] (bool on)
    {
        showNote = on;
        changed();
    });

    return stack;
}

//==============================================================================
juce::ColourGradient SpectrumWidget::makeGradient (juce::Rectangle<float> plot, float alpha) const
{
    juce::ColourGradient gradient (getColorMapColour (colorMap, 0.0f).withAlpha (alpha), plot.getX(), 0.0f,
                                   getColorMapColour (colorMap, 1.0f).withAlpha (alpha), plot.getRight(), 0.0f,
                                   false);
    for (int i = 1; i < 8; ++i)
        gradient.addColour (i / 8.0, getColorMapColour (colorMap, (float) i / 8.0f).withAlpha (alpha));
    return gradient;
}

void SpectrumWidget::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto plot = AudioWidgetDrawing::plotArea (bounds);
    const bool glowOn = isGlowEnabled();

    PaintKey backgroundKey;
    backgroundKey.add (ThemePalette::controlBackground).add (ThemePalette::outline).add (ThemePalette::textMuted)
                 .add (tap.getSampleRate()).add (scale).add (AudioWidgetDrawing::axisFontKey (10.0f));

    PaintKey frameKey;
    frameKey.add ((std::uint64_t) generation).add (colorMap).add (showNote).add (glowOn).add (getCurrentGlowAmount())
            .add (ThemePalette::accent).add (ThemePalette::background).add (ThemePalette::textSecondary)
            .add (ThemePalette::text).add (tap.getSampleRate()).add (scale)
            .add (AudioWidgetDrawing::widgetTextFontKey (*this, 13.0f, 600));

    if (painter.begin (g, *this, backgroundKey, frameKey))
    {
        if (painter.needsBackground())
            painter.drawBackground ([this, plot] (juce::Graphics& b) { paintBackground (b, plot); });

        auto& pixels = painter.startFrame();
        paintCurves (pixels, plot, glowOn);

        if (showNote)
        {
            updateNoteStamp (painter.getScale(), plot);
            if (noteText.isNotEmpty())
                noteStamp.blendInto (pixels);
        }

        painter.endFrame();
    }

    painter.draw (g);
}

void SpectrumWidget::paintBackground (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto bounds = getLocalBounds().toFloat();
    AudioWidgetDrawing::drawPlate (g, bounds);

    const auto bottom = plot.getBottom();
    const auto sampleRate = tap.getSampleRate();
    g.setFont (AudioWidgetDrawing::axisFont (10.0f));

    for (const double f : { 100.0, 1000.0, 10000.0 })
    {
        if (! (f < sampleRate * 0.5))
            continue;

        const auto x = plot.getX() + frequencyToX (f, sampleRate, plot.getWidth(), scale);
        if (plot.getHeight() > 0.0f)
            AudioWidgetDrawing::fillGridLine (g, { (float) (int) x, plot.getY(), 1.0f, plot.getHeight() });

        g.setColour (ThemePalette::textMuted);
        const auto label = f < 1000.0 ? juce::String ((int) f) : juce::String ((int) (f / 1000.0)) + "k";
        g.drawText (label, juce::Rectangle<float> (x + 2.0f, bottom - 12.0f, 32.0f, 12.0f),
                    juce::Justification::bottomLeft, false);
    }

    if (plot.getWidth() > 0.0f)
    {
        g.setColour (ThemePalette::outline.withAlpha ((juce::uint8) 128));
        for (const float db : { -20.0f, -40.0f, -60.0f, -80.0f })
        {
            const auto y = bottom - plot.getHeight() * juce::jlimit (0.0f, 1.0f, (db - bottomDb) / -bottomDb);
            g.fillRect (juce::Rectangle<float> (plot.getX(), (float) (int) y, plot.getWidth(), 1.0f));
        }
    }
}

void SpectrumWidget::flattenSmoothCurve (const std::vector<juce::Point<float>>& points, float pixelScale,
                                         std::vector<juce::Point<float>>& out)
{
    out.clear();
    if (points.size() < 2)
        return;

    auto current = points.front();
    out.push_back (current * pixelScale);

    for (size_t k = 1; k + 1 < points.size(); ++k)
    {
        const auto control = points[k];
        const auto end = (points[k] + points[k + 1]) * 0.5f;

        // Pieces enough that none strays more than 0.6 px from the curve, the tolerance JUCE's
        // renderer flattens curves with: a quadratic's chord strays by a quarter of
        // |start - 2 control + end|, and that shrinks with the square of the number of pieces.
        const float bend = (current - control * 2.0f + end).getDistanceFromOrigin() * 0.25f * pixelScale;
        const int pieces = juce::jlimit (1, 16, (int) std::ceil (std::sqrt (bend / 0.6f)));

        for (int i = 1; i <= pieces; ++i)
        {
            const float t = (float) i / (float) pieces, u = 1.0f - t;
            out.push_back ((current * (u * u) + control * (2.0f * u * t) + end * (t * t)) * pixelScale);
        }

        current = end;
    }

    out.push_back (points.back() * pixelScale);
}

void SpectrumWidget::paintCurves (juce::Image::BitmapData& pixels, juce::Rectangle<float> plot, bool glowOn)
{
    const auto bottom = plot.getBottom();
    const auto sampleRate = tap.getSampleRate();
    const auto levelToY = [&] (float db)
    {
        return bottom - plot.getHeight() * juce::jlimit (0.0f, 1.0f, (db - bottomDb) / -bottomDb);
    };

    const auto n = analyser.getSize();
    const auto& smoothed = analyser.getSmoothedDb();
    const auto& peaks = analyser.getPeakDb();
    curvePoints.clear();
    peakPoints.clear();
    curvePoints.reserve ((size_t) plot.getWidth() + 8);
    peakPoints.reserve ((size_t) plot.getWidth() + 8);

    // Where each bin lands changes only with the size, the rate and the axis.
    PaintKey axisKey;
    axisKey.add (n).add (sampleRate).add (plot).add (scale);
    if (binKey != axisKey.get() || (int) binX.size() != juce::jmax (0, n / 2))
    {
        binKey = axisKey.get();
        binX.resize ((size_t) juce::jmax (0, n / 2));
        for (int k = 1; k < n / 2; ++k)
        {
            const auto f = (float) (k * sampleRate / n);
            binX[(size_t) k] = f < (float) lowestFrequency ? -1.0f
                                                           : plot.getX() + frequencyToX (f, sampleRate, plot.getWidth(), scale);
        }
    }

    for (int k = 1; k < n / 2; ++k)
    {
        const auto x = binX[(size_t) k];
        if (x < 0.0f)
            continue;

        addPoint (curvePoints, x, levelToY (smoothed[(size_t) k]));
        addPoint (peakPoints, x, levelToY (peaks[(size_t) k]));
    }

    if (curvePoints.size() < 2)
        return;

    const float s = painter.getScale();
    const auto frame = painter.getPixelBounds();
    coverage.setSize (frame.getWidth(), frame.getHeight());
    fillRaster.setSize (frame.getWidth(), frame.getHeight());

    flattenSmoothCurve (curvePoints, s, curveLine);

    // The fill's colours, and the background with the fill over it whole, taken while the frame
    // still is the background.
    PaintKey rampKey;
    rampKey.add (colorMap).add (plot).add (s).add (ThemePalette::accent).add (ThemePalette::background);
    if (colorMap != 0 && fillColours.needsRebuild (frame.getWidth(), rampKey))
    {
        fillColours.fillFromGradient (makeGradient (plot, 115.0f / 255.0f), plot.getX(), plot.getRight(), s);
        strokeColours.needsRebuild (frame.getWidth(), rampKey);
        strokeColours.fillFromGradient (makeGradient (plot, 1.0f), plot.getX(), plot.getRight(), s);
    }

    const auto accentFill = ThemePalette::accent.withAlpha ((juce::uint8) 76).getPixelARGB();
    const juce::PixelARGB* fill = colorMap == 0 ? &accentFill : fillColours.data();
    {
        PaintKey key (rampKey);
        key.add (painter.getBackgroundRenderCount()).add ((std::uint64_t) accentFill.getNativeARGB());
        updateFilledBackground (pixels, fill, colorMap != 0, key);
    }

    copyFromRow.resize ((size_t) frame.getWidth());
    std::fill (copyFromRow.begin(), copyFromRow.end(), 0);

    const auto mainColour = colorMap != 0 ? getColorMapColour (colorMap, 0.6f) : ThemePalette::accent;
    const float strokeWidth = 1.5f * s;
    constexpr int glowFullResolutionPixels = 256 * 256;

    // The glow: five soft bands up to a few pixels from the curve, drawn from distances at half
    // the resolution (the bands' edges are as soft as their alphas are faint).
    if (glowOn)
    {
        const int factor = frame.getWidth() * frame.getHeight() > glowFullResolutionPixels ? 2 : 1;
        const float toGlow = 1.0f / (float) factor;
        glowPlane.setSize ((frame.getWidth() + factor - 1) / factor, (frame.getHeight() + factor - 1) / factor);
        glowLine.resize (curveLine.size());
        for (size_t i = 0; i < curveLine.size(); ++i)
            glowLine[i] = curveLine[i] * toGlow;

        const float glowReach = getStrokeGlowReach (strokeWidth) * toGlow + 0.5f;
        Raster::closenessToPolyline (glowPlane, glowLine.data(), (int) glowLine.size(), glowReach);

        // The five passes' alpha by closeness, in steps of a sixteenth of a plane pixel.
        constexpr float steps = 16.0f;
        glowProfile.resize ((size_t) std::ceil (glowReach * steps) + 2);
        for (size_t i = 0; i < glowProfile.size(); ++i)
            glowProfile[i] = getStrokeGlowAlpha ((glowReach - (float) i / steps) * (float) factor, strokeWidth);

        const int last = (int) glowProfile.size() - 1;
        const auto near = glowPlane.getDirty();
        glowLowestRow.resize ((size_t) glowPlane.getWidth());
        std::fill (glowLowestRow.begin(), glowLowestRow.end(), -1);
        for (int y = near.getY(); y < near.getBottom(); ++y)
        {
            float* c = glowPlane.getRow (y);
            glowPlane.forEachWrittenRun (y, [&] (int start, int end)
            {
                for (int x = start; x < end; ++x)
                    if (c[x] > 0.0f)
                    {
                        c[x] = glowProfile[(size_t) juce::jmin ((int) (c[x] * steps + 0.5f), last)];
                        glowLowestRow[(size_t) x] = y;
                    }
            });
        }

        // A frame pixel's glow comes from the two plane columns and rows around its centre: from
        // two plane rows below the lowest written one of the columns around, the glow left it alone.
        const int planeWidth = glowPlane.getWidth();
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            const int u = x / factor;
            int lowest = -1;
            for (int k = juce::jmax (0, u - 1); k <= juce::jmin (planeWidth - 1, u + 1); ++k)
                lowest = juce::jmax (lowest, glowLowestRow[(size_t) k]);
            copyFromRow[(size_t) x] = lowest < 0 ? 0 : (lowest + 2) * factor;
        }

        Raster::blendUpsampled (pixels, glowPlane, factor, mainColour.withAlpha (1.0f).getPixelARGB());
    }

    // The area under the curve, resolved and blended in one pass over its pixels.
    {
        auto last = curveLine.front();
        for (size_t i = 1; i < curveLine.size(); ++i)
        {
            fillRaster.addLine (last.x, last.y, curveLine[i].x, curveLine[i].y);
            last = curveLine[i];
        }
        const juce::Point<float> lastBottom (curveLine.back().x, bottom * s), firstBottom (curveLine.front().x, bottom * s);
        fillRaster.addLine (last.x, last.y, lastBottom.x, lastBottom.y);
        fillRaster.addLine (lastBottom.x, lastBottom.y, firstBottom.x, firstBottom.y);
        fillRaster.addLine (firstBottom.x, firstBottom.y, curveLine.front().x, curveLine.front().y);

        const juce::Image::BitmapData filled (filledBackground, juce::Image::BitmapData::readOnly);
        fillRaster.blendInto (pixels, fill, colorMap != 0, filled, copyFromRow.data());
    }

    // The curve itself.
    Raster::strokePolyline (coverage, curveLine.data(), (int) curveLine.size(), strokeWidth * 0.5f);

    if (colorMap == 0)
        Raster::blendPlane (pixels, coverage, ThemePalette::accent.withAlpha (1.0f).getPixelARGB());
    else
        Raster::blendPlaneByColumn (pixels, coverage, strokeColours.data());

    flattenSmoothCurve (peakPoints, s, peakLine);
    Raster::strokePolyline (coverage, peakLine.data(), (int) peakLine.size(), 0.5f * s);
    Raster::blendPlane (pixels, coverage, ThemePalette::textSecondary.withAlpha ((juce::uint8) 178).getPixelARGB());
}

void SpectrumWidget::updateFilledBackground (const juce::Image::BitmapData& background, const juce::PixelARGB* colours,
                                             bool perPixel, const PaintKey& key)
{
    const bool sized = filledBackground.isValid() && filledBackground.getWidth() == background.width
                       && filledBackground.getHeight() == background.height;
    if (sized && key.get() == filledKey)
        return;

    if (! sized)
        filledBackground = juce::Image (juce::Image::ARGB, background.width, background.height, false);

    filledKey = key.get();
    juce::Image::BitmapData out (filledBackground, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < background.height; ++y)
        std::memcpy (out.getLinePointer (y), background.getLinePointer (y), (size_t) background.width * 4);

    Raster::blendWhole (out, colours, perPixel);
}

void SpectrumWidget::updateNoteStamp (float pixelScale, juce::Rectangle<float> plot)
{
    // The readout's text is made again only when what it shows changes: the whole hertz and the
    // nearest note of the peak (a note's border can fall inside one whole hertz).
    const auto frequency = getPeakFrequency();
    const int shownHz = frequency > 0.0 ? (int) frequency : 0;
    const int shownNote = frequency > 0.0 ? (int) std::lround (12.0 * std::log2 (frequency / 440.0)) : 0;

    if (shownHz != noteHz || shownNote != noteNumber)
    {
        noteHz = shownHz;
        noteNumber = shownNote;
        noteText = getNoteReadout();
    }

    if (noteText.isEmpty())
        return;

    TextStamp::Look look;
    look.colour = ThemePalette::text;
    look.box = { 9.0f, 9.0f, juce::jmax (plot.getWidth() - 12.0f, 0.0f),
                 juce::jmin (juce::jmax (plot.getHeight() - 12.0f, 0.0f), 16.0f) };
    look.justification = juce::Justification::topRight;
    look.ellipsis = true;

    noteStamp.set (noteText, AudioWidgetDrawing::widgetTextFontKey (*this, 13.0f, 600), look, pixelScale,
                   [this] { return AudioWidgetDrawing::widgetTextFont (*this, 13.0f, 600); });
}
