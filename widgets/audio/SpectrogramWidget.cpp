#include "widgets/audio/SpectrogramWidget.h"

#include "ui/ColourMaps.h"
#include "ui/ThemePalette.h"
#include "widgets/audio/AudioWidgetDrawing.h"
#include "widgets/audio/SettingsStack.h"
#include "widgets/audio/SpectralCommon.h"

#include <unordered_map>

namespace
{
    namespace Keys
    {
        constexpr const char* reassign = "reassign";
        constexpr const char* smoothAlpha = "smoothAlpha";
        constexpr const char* autoFft = "autoFft";
        constexpr const char* fftOrder = "fftOrder";
        constexpr const char* tilt = "tilt";
        constexpr const char* colorMap = "colorMap";
    }

    const std::vector<float>& smoothingTable()
    {
        static const std::vector<float> table { 1.0f, 0.75f, 0.5f };
        return table;
    }

    const std::vector<int>& orderTable()
    {
        static const std::vector<int> table { 10, 11, 12, 13, 14 };
        return table;
    }

    const std::vector<int>& tiltTable()
    {
        static const std::vector<int> table { 0, 3, 6 };
        return table;
    }

    // The value of a chosen row, the last one for a row past the end.
    template <typename Value>
    Value valueOfRow (const std::vector<Value>& table, int row)
    {
        return table[(size_t) juce::jlimit (0, (int) table.size() - 1, row)];
    }
}

SpectrogramWidget::SpectrogramWidget (VisualiserTap& t)
    : tap (t)
{
}

int SpectrogramWidget::autoOrderForHeight (int height)
{
    return height >= 420 ? 13 : height >= 240 ? 12 : 11;
}

void SpectrogramWidget::setFftOrder (int order)
{
    analyser.setOrder (order);
}

//==============================================================================
void SpectrogramWidget::resized()
{
    const auto w = juce::jmax (getWidth(), minImageSide);
    const auto h = juce::jmax (getHeight(), minImageSide);
    juce::Image resizedImage (juce::Image::RGB, w, h, true);

    // Columns not written yet read as silence, in the colours of the theme.
    updateColourTable();
    resizedImage.clear (resizedImage.getBounds(), colourLut.front());

    if (imageReady && image.isValid())
    {
        // The old picture in time order, oldest first, stretched to the new size.
        const auto oldWidth = image.getWidth();
        const auto oldHeight = image.getHeight();
        const auto split = juce::jlimit (0, w, juce::roundToInt ((double) (oldWidth - writeColumn) / oldWidth * w));
        juce::Graphics g (resizedImage);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        if (split > 0)
            g.drawImage (image, 0, 0, split, h, writeColumn, 0, oldWidth - writeColumn, oldHeight);
        if (writeColumn > 0 && split < w)
            g.drawImage (image, split, 0, w - split, h, 0, 0, writeColumn, oldHeight);
    }

    image = resizedImage;
    writeColumn = 0;
    imageReady = true;
    // The stretched picture is no longer made of whole columns of the new height.
    uniformColumns = 0;
    previousColumnPixels.clear();

    if (autoFft)
        fftOrder = autoOrderForHeight (h);
    setFftOrder (fftOrder);
}

void SpectrogramWidget::refresh()
{
    if (! imageReady || ! image.isValid() || ! analyser.isReady())
        return;

    const auto frame = watch.next (tap, analyser.getSize());

    // New colours or a new analysis make a new column even of the same audio.
    if (updateColourTable() || frame.reshaped)
        uniformColumns = 0;

    // The picture scrolls only while audio comes: a tap that stopped holds it. One made only of
    // copies of the same column, fed the same audio, would not change by scrolling.
    const bool uniform = uniformColumns >= image.getWidth();
    if (frame.stalled || (uniform && ! frame.fresh))
    {
        setAnimating (false);
        return;
    }

    const auto height = image.getHeight();

    if (frame.fresh)
    {
        if (frame.silent)
        {
            analyser.measureSilence (height);
        }
        else
        {
            tap.readLatestWithMid (left, right, mid, analyser.getSize());
            analyser.measure (mid.data(), tap.getSampleRate(), reassign, height);
        }
    }

    column.resize ((size_t) height);
    analyser.makeColumn (tap.getSampleRate(), { reassign, smoothAlpha, tilt }, column);
    writeNewColumn();

    const bool moved = ! (uniform && uniformColumns > image.getWidth());
    setAnimating (moved);
    if (moved)
        repaint();
}

void SpectrogramWidget::settingsChanged()
{
    watch.invalidate();
    repaint();
}

bool SpectrogramWidget::updateColourTable()
{
    if (colourLut.size() == 256 && lutMap == colorMap && lutAccent == ThemePalette::accent
        && lutBackground == ThemePalette::background)
        return false;

    const auto oldTable = colourLut;

    // The accent map (also what any index out of range gives) starts at the background already;
    // the others would start near black.
    const bool fadeIn = getThemeMode() != 0 && colorMap >= colorMapMagma && colorMap < numColorMaps;
    colourLut.resize (256);
    for (int i = 0; i < 256; ++i)
    {
        const auto t = std::pow ((float) i / 255.0f, 1.25f);
        auto colour = getColorMapColour (colorMap, t);
        if (fadeIn)
            colour = ThemePalette::background.interpolatedWith (colour, juce::jmin (1.0f, t / lightThemeFadeIn));
        colourLut[(size_t) i] = colour.withAlpha (1.0f);
    }

    lutMap = colorMap;
    lutAccent = ThemePalette::accent;
    lutBackground = ThemePalette::background;

    if (oldTable.size() == 256 && oldTable != colourLut)
        recolourQuietPixels (oldTable);

    return true;
}

void SpectrogramWidget::recolourQuietPixels (const std::vector<juce::Colour>& oldTable)
{
    if (! image.isValid())
        return;

    // The entries below the fade-in level: silence, and the faint rows that the tilt lifts off it.
    std::unordered_map<juce::uint32, juce::Colour> newColourOf;
    for (int i = 0; i < 256 && std::pow ((float) i / 255.0f, 1.25f) < lightThemeFadeIn; ++i)
        newColourOf.emplace (oldTable[(size_t) i].withAlpha (1.0f).getARGB(), colourLut[(size_t) i]);

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (const auto found = newColourOf.find (pixels.getPixelColour (x, y).getARGB()); found != newColourOf.end())
                pixels.setPixelColour (x, y, found->second);

    // The newest column was written in the old colours: it no longer compares with the next.
    previousColumnPixels.clear();
}

void SpectrogramWidget::writeNewColumn()
{
    const auto height = image.getHeight();
    columnPixels.resize ((size_t) height);

    for (int r = 0; r < height; ++r)
        columnPixels[(size_t) r] = colourLut[(size_t) spectrogramColourIndex (column[(size_t) r])].withAlpha (1.0f).getARGB();

    // How many of the newest columns are copies of one another.
    uniformColumns = columnPixels == previousColumnPixels ? juce::jmin (uniformColumns + 1, image.getWidth() + 1) : 1;
    std::swap (columnPixels, previousColumnPixels);

    {
        juce::Image::BitmapData pixels (image, writeColumn, 0, 1, height, juce::Image::BitmapData::writeOnly);
        for (int r = 0; r < height; ++r)
            pixels.setPixelColour (0, r, juce::Colour (previousColumnPixels[(size_t) r]));
    }

    writeColumn = (writeColumn + 1) % image.getWidth();
}

void SpectrogramWidget::paint (juce::Graphics& g)
{
    if (! imageReady || ! image.isValid())
    {
        g.fillAll (ThemePalette::background);
        return;
    }

    // Oldest column at the left, the newest at the right edge; the image is never below 4 × 4,
    // so a smaller widget shows only its corner of it. Two plain draws of the whole ring, shifted,
    // each clipped by the widget's bounds to its half.
    g.reduceClipRegion (getLocalBounds());
    const auto w = image.getWidth();
    g.drawImageAt (image, -writeColumn, 0);
    if (writeColumn > 0)
        g.drawImageAt (image, w - writeColumn, 0);
}

//==============================================================================
void SpectrogramWidget::setColorMap (int index)
{
    colorMap = index;
    settingsChanged();
}

void SpectrogramWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute (Keys::reassign, reassign);
    e.setAttribute (Keys::smoothAlpha, (double) smoothAlpha);
    e.setAttribute (Keys::autoFft, autoFft);
    e.setAttribute (Keys::fftOrder, analyser.getOrder());
    e.setAttribute (Keys::tilt, (double) tilt);
    e.setAttribute (Keys::colorMap, colorMap);
}

void SpectrogramWidget::loadSettings (const juce::XmlElement& e)
{
    reassign = e.getBoolAttribute (Keys::reassign, reassign);
    // A smoothing or tilt that is no finite number would turn every level into NaN, so it gives the default.
    smoothAlpha = SpectralCommon::readFloat (e, Keys::smoothAlpha, smoothAlpha, defaultSmoothAlpha, 0.0f, 1.0f);
    autoFft = e.getBoolAttribute (Keys::autoFft, autoFft);

    if (! autoFft)
    {
        fftOrder = LayoutChoice::read (e, Keys::fftOrder, fftOrder,
                                       LayoutChoice::clamped (SpectrogramAnalyser::minOrder,
                                                              SpectrogramAnalyser::maxOrder, defaultOrder));
        setFftOrder (fftOrder);
    }

    tilt = SpectralCommon::readFloat (e, Keys::tilt, tilt, defaultTilt, 0.0f, maxTilt);
    colorMap = LayoutChoice::read (e, Keys::colorMap, colorMap, AudioWidgetDrawing::colourMapChoice);
    settingsChanged();
}

std::unique_ptr<juce::Component> SpectrogramWidget::createSettingsEditor (std::function<void()> onChange)
{
    auto stack = std::make_unique<SettingsStack>();
    auto changed = [this, onChange] { settingsChanged(); if (onChange) onChange(); };

    stack->addChoiceRow ("Detail", { "Smooth", "Sharp" }, reassign ? 1 : 0, [this, changed] (int row)
    {
        reassign = row == 1;
        changed();
    });

    int smoothingRow = 1;
    for (size_t i = 0; i < smoothingTable().size(); ++i)
        if (std::abs (smoothingTable()[i] - smoothAlpha) <= 0.01f)
        {
            smoothingRow = (int) i;
            break;
        }

    stack->addChoiceRow ("Smoothing", { "Off", "Light", "Medium" }, smoothingRow, [this, changed] (int row)
    {
        smoothAlpha = valueOfRow (smoothingTable(), row);
        changed();
    });

    const auto sizeRow = autoFft ? 0 : AudioWidgetDrawing::findOptionRow (orderTable(), analyser.getOrder(), 1, 1);
    stack->addChoiceRow ("FFT size", { "Auto", "1024", "2048", "4096", "8192", "16384" }, sizeRow,
                         [this, changed] (int row)
    {
        if (row <= 0)
        {
            autoFft = true;
            resized(); // the order follows the height at once
        }
        else
        {
            autoFft = false;
            fftOrder = valueOfRow (orderTable(), row - 1);
            setFftOrder (fftOrder);
        }
        changed();
    });

    stack->addChoiceRow ("Color map", getColorMapNames(), colorMap, [this, changed] (int row)
    {
        colorMap = row;
        changed();
    });

    stack->addChoiceRow ("Tilt", { "0 dB/oct", "3 dB/oct", "6 dB/oct" },
                         AudioWidgetDrawing::findOptionRow (tiltTable(), (int) tilt, 0), [this, changed] (int row)
    {
        tilt = (float) valueOfRow (tiltTable(), row);
        changed();
    });

    return stack;
}
