#include "widgets/audio/SpectrumWidget.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TestSignals.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "ui/Raster.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    constexpr double rate = 48000.0;

    struct SpectrumWidgetTest : uitest::ThemedTest<WidgetTest::testAccent>
    {
        VisualiserTap tap;
        SpectrumWidget widget { tap };

        void SetUp() override
        {
            ThemedTest::SetUp();
            tap.setSampleRate (rate);
            widget.setSize (400, 200);
        }

        float smoothedAt (int bin) const { return widget.getAnalyser().getSmoothedDb()[(size_t) bin]; }
        float levelAt (int bin) const { return widget.getAnalyser().getLevelDb()[(size_t) bin]; }
    };
}

//==============================================================================
TEST (SpectrumAnalysis, NoteNamesRoundToTheNearestNoteAndCountOctavesDownwards)
{
    struct Case { double frequency; const char* name; };
    const Case cases[] {
        { 440.0, "A4" }, { 261.6, "C4" }, { 466.2, "A#4" }, { 27.5, "A0" },
        { 16.35, "C0" }, { 8.176, "C-1" },
        { 7.72, "B-2" },   // MIDI note -1: below C-1 the octave is counted downwards, not towards 0
        { 4.09, "C-2" },   // MIDI note -12
        { 0.0, "" }, { -440.0, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noteNameForFrequency (c.frequency), juce::String (c.name)) << c.frequency;
}

TEST (SpectrumAnalysis, FrequencyAxisFromTwentyHertzToTheTopOnEachScale)
{
    using S = SpectrumWidget;
    const auto logMid = std::sqrt (20.0 * 20000.0);
    const auto mel = [] (double f) { return 2595.0 * std::log10 (1.0 + f / 700.0); };

    struct Case { double f, sr; int scale; float x; };
    const Case cases[] {
        { 20.0, 48000.0, S::scaleLog, 0.0f }, { 5.0, 48000.0, S::scaleLog, 0.0f },
        { 20000.0, 48000.0, S::scaleLog, 1000.0f }, { 24000.0, 48000.0, S::scaleLog, 1000.0f },
        { logMid, 48000.0, S::scaleLog, 500.0f },
        { logMid, 48000.0, 5, 500.0f },                           // an unknown scale is logarithmic
        { 10010.0, 48000.0, S::scaleLinear, 500.0f },
        { 700.0 * (std::pow (10.0, (mel (20.0) + mel (20000.0)) / 2.0 / 2595.0) - 1.0), 48000.0, S::scaleMel, 500.0f },
        { 8000.0, 16000.0, S::scaleLog, 1000.0f },                // the axis ends at half the rate
        { 4000.0, 16000.0, S::scaleLinear, 1000.0f * (3980.0f / 7980.0f) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (S::frequencyToX (c.f, c.sr, 1000.0, c.scale), c.x, 0.01f) << c.f << " Hz, scale " << c.scale;

    EXPECT_DOUBLE_EQ (S::topFrequency (44100.0), 20000.0);
    EXPECT_DOUBLE_EQ (S::topFrequency (30.0), 21.0);
    EXPECT_FLOAT_EQ (S::frequencyToX (1000.0, 30.0, 100.0, S::scaleLog), 100.0f); // a tiny rate gives no division by zero
}

//==============================================================================
TEST_F (SpectrumWidgetTest, AFullScaleSineOnABinCentreReadsZeroAndQuieterOnesTheirLevel)
{
    const int n = widget.getAnalyser().getSize();
    ASSERT_EQ (n, 2048);

    struct Case { int bin; float amplitude; float expectedDb; };
    const Case cases[] { { 64, 1.0f, 0.0f }, { 64, 0.1f, -20.0f }, { 64, 0.01f, -40.0f },
                         { 300, 1.0f, 0.0f }, { 10, 0.1f, -20.0f } };

    for (const auto& c : cases)
    {
        TestSignals::fillRing (tap, rate, TestSignals::sine (TestSignals::binCentre (c.bin, n, rate), rate, c.amplitude, c.amplitude));
        widget.refresh();
        EXPECT_NEAR (levelAt (c.bin), c.expectedDb, 0.1f) << "bin " << c.bin << " amplitude " << c.amplitude;
        EXPECT_LT (levelAt (c.bin + 4), c.expectedDb - 30.0f) << "leakage far from the sine";
    }
}

TEST_F (SpectrumWidgetTest, SilenceSinksTheCurveAndThePeakLineAtTheirRatesToTheFloor)
{
    const int bin = 64;
    TestSignals::fillRing (tap, rate, TestSignals::sine (TestSignals::binCentre (bin, 2048, rate), rate, 1.0f, 1.0f));
    widget.refresh();
    ASSERT_NEAR (smoothedAt (bin), 0.0f, 0.1f);
    const auto peakBefore = widget.getAnalyser().getPeakDb()[(size_t) bin];

    TestSignals::fillRing (tap, rate, TestSignals::silence());
    widget.refresh();
    EXPECT_NEAR (smoothedAt (bin), -0.6f, 0.11f);
    EXPECT_NEAR (widget.getAnalyser().getPeakDb()[(size_t) bin], peakBefore - 0.08f, 0.001f);

    // About 2.4 s at 62.5 frames per second takes the curve from 0 dB off the -90 dB bottom.
    int framesToLeave = 1;
    while (smoothedAt (bin) > SpectrumWidget::bottomDb && framesToLeave < 1000)
    {
        widget.refresh();
        ++framesToLeave;
    }
    EXPECT_NEAR (framesToLeave, 150, 1);

    // The peak line falls slowly but never below the curve; the readout has gone by now.
    for (int i = 0; i < 2000; ++i)
        widget.refresh();

    for (int k = 0; k < 1024; ++k)
    {
        ASSERT_EQ (smoothedAt (k), -100.0f) << k;
        ASSERT_GE (widget.getAnalyser().getPeakDb()[(size_t) k], smoothedAt (k)) << k;
    }
    EXPECT_TRUE (widget.getNoteReadout().isEmpty());
}

TEST_F (SpectrumWidgetTest, TheReadoutNamesTheStrongestDrawnBinAndVanishesBelowItsThreshold)
{
    TestSignals::fillRing (tap, rate, TestSignals::sine (440.0, rate, 0.5f, 0.5f));
    widget.refresh();
    EXPECT_TRUE (widget.getNoteReadout().startsWith ("A4  ")) << widget.getNoteReadout();
    EXPECT_TRUE (widget.getNoteReadout().endsWith (" Hz"));

    // A strong DC offset leaks into the sub-20 Hz bins; they are not drawn, so they name no note.
    juce::XmlElement e ("Widget");
    e.setAttribute ("autoFFT", false);
    e.setAttribute ("fftOrder", 13);
    widget.loadSettings (e);
    TestSignals::fillRing (tap, rate, TestSignals::offset (TestSignals::sine (1000.0, rate, 0.05f, 0.05f), 0.5f));
    widget.refresh();
    const auto bin = widget.findStrongestBin();
    EXPECT_NEAR (bin * rate / 8192.0, 1000.0, rate / 8192.0);
    EXPECT_TRUE (widget.getNoteReadout().startsWith ("B5  ")) << widget.getNoteReadout();

    // Just above -82 dB the readout shows, just below it is gone.
    widget.loadSettings (juce::XmlElement ("Widget"));
    for (const auto& [amplitude, shows] : { std::pair { 0.000085f, true }, std::pair { 0.000075f, false } })
    {
        SpectrumWidget fresh (tap);
        fresh.setSize (400, 200);
        TestSignals::fillRing (tap, rate, TestSignals::sine (TestSignals::binCentre (40, 2048, rate), rate, amplitude, amplitude));
        fresh.refresh();
        EXPECT_EQ (fresh.getNoteReadout().isNotEmpty(), shows) << amplitude;
    }
}

// A bin names only its centre: at 2048 points bins lie 23.4 Hz apart, so E2 (82.41 Hz) lay
// nearer the bin at 93.75 Hz and read "F#2 93 Hz". Between the bins the readout finds the sine
// at every size the width chooses, at both common rates and at any phase; a sine on a bin centre
// reads that centre, so nothing shifts the bins.
TEST_F (SpectrumWidgetTest, TheReadoutFindsTheSineBetweenBinsAndNamesItsNote)
{
    const double notes[] { 30.87, 41.2, 55.0, 82.41, 110.0, 130.81, 196.0, 261.63, 440.0,
                           1000.0, 1760.0, 3000.0, 4186.01, 7040.0, 9956.06 };

    for (const double sampleRate : { 48000.0, 44100.0 })
        for (const int width : { 300, 600, 1000 }) // 2048, 4096 and 8192 points
        {
            const auto size = 1 << SpectrumWidget::autoOrderForWidth (width);
            std::vector<double> frequencies (std::begin (notes), std::end (notes));
            frequencies.push_back (TestSignals::binCentre (9, size, sampleRate));
            frequencies.push_back (TestSignals::binCentre (101, size, sampleRate));

            for (const double f : frequencies)
                for (const double phase : { 0.0, 1.3, 2.6 })
                {
                    SCOPED_TRACE (juce::String (f) + " Hz at " + juce::String (sampleRate) + " Hz, " + juce::String (size)
                                  + " points, phase " + juce::String (phase));
                    TestSignals::fillRing (tap, sampleRate, TestSignals::sine (f, sampleRate, 0.5f, 0.5f, phase));
                    SpectrumWidget fresh (tap);
                    fresh.setSize (width, 200);
                    fresh.refresh();
                    ASSERT_EQ (fresh.getAnalyser().getSize(), size);

                    const auto found = fresh.getPeakFrequency();
                    const auto cents = std::abs (1200.0 * std::log2 (found / f));
                    EXPECT_TRUE (std::abs (found - f) <= 1.0 || (f > 100.0 && cents <= 3.0)) << found;
                    EXPECT_EQ (fresh.getNoteReadout(), noteNameForFrequency (f) + "  " + juce::String ((int) found) + " Hz");

                    const auto bins = f * size / sampleRate;
                    if (std::abs (bins - std::round (bins)) < 1.0e-9)
                    {
                        EXPECT_NEAR (found * size / sampleRate, bins, 0.01) << "a hundredth of a bin at most";
                    }
                }
        }
}

TEST (SpectrumAnalysis, PeaksBetweenBinsLeanTowardsTheLouderNeighbour)
{
    // Levels around bin 2 of a Hann-windowed sine at 2.25 bins: the neighbour above is louder.
    const auto hannDb = [] (double distance)
    {
        const auto x = std::abs (distance);
        if (x < 1.0e-9)
            return 0.0f;
        const auto w = std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x * (1.0 - x * x));
        return (float) (20.0 * std::log10 (std::abs (w)));
    };

    const std::vector<float> between { hannDb (-2.25), hannDb (-1.25), hannDb (-0.25), hannDb (0.75), hannDb (1.75) };
    EXPECT_NEAR (interpolatePeakBin (between, 2), 2.25, 1.0e-4);

    const std::vector<float> mirrored (between.rbegin(), between.rend());
    EXPECT_NEAR (interpolatePeakBin (mirrored, 2), 1.75, 1.0e-4);

    // No neighbour on one side, or no peak at the bin: the bin itself.
    EXPECT_EQ (interpolatePeakBin (between, 0), 0.0);
    EXPECT_EQ (interpolatePeakBin (between, 4), 4.0);
    EXPECT_EQ (interpolatePeakBin (between, 3), 3.0);
}

TEST_F (SpectrumWidgetTest, AutoSizeFollowsTheWidthAndAChosenSizeStays)
{
    struct Case { int width; int size; };
    for (const auto& c : { Case { 901, 8192 }, Case { 900, 4096 }, Case { 451, 4096 }, Case { 450, 2048 }, Case { 1, 2048 } })
    {
        widget.setSize (c.width, 200);
        widget.refresh();
        EXPECT_EQ (widget.getAnalyser().getSize(), c.size) << c.width;
    }

    auto editor = widget.createSettingsEditor ({});
    auto boxes = uitest::findChildren<juce::ComboBox> (*editor);
    ASSERT_EQ (boxes.size(), 3u);
    boxes[0]->setSelectedId (5, juce::sendNotificationSync); // "8192"
    EXPECT_EQ (widget.getAnalyser().getSize(), 8192);
    widget.setSize (200, 200);
    widget.refresh();
    EXPECT_EQ (widget.getAnalyser().getSize(), 8192);

    // "Auto" keeps the current size until the next frame.
    boxes[0]->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (widget.getAnalyser().getSize(), 8192);
    widget.refresh();
    EXPECT_EQ (widget.getAnalyser().getSize(), 2048);
}

//==============================================================================
TEST_F (SpectrumWidgetTest, SettingsRoundTripAndLayoutValuesAreClamped)
{
    widget.setColorMap (3);
    auto editor = widget.createSettingsEditor ({});
    auto boxes = uitest::findChildren<juce::ComboBox> (*editor);
    boxes[0]->setSelectedId (4, juce::sendNotificationSync); // "4096"
    boxes[2]->setSelectedId (2, juce::sendNotificationSync); // "Mel"
    uitest::findChild<juce::ToggleButton> (*editor)->setToggleState (false, juce::sendNotificationSync);

    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    EXPECT_EQ (saved.getStringAttribute ("autoFFT"), "0");
    EXPECT_EQ (saved.getStringAttribute ("fftOrder"), "12");
    EXPECT_EQ (saved.getStringAttribute ("scale"), "1");
    EXPECT_EQ (saved.getStringAttribute ("showNote"), "0");
    EXPECT_EQ (saved.getStringAttribute ("colorMap"), "3");
    EXPECT_EQ (saved.getAttributeName (0), "autoFFT");
    EXPECT_EQ (saved.getAttributeName (4), "colorMap");

    VisualiserTap otherTap;
    SpectrumWidget copy (otherTap);
    copy.loadSettings (saved);
    EXPECT_FALSE (copy.isAutoFFT());
    EXPECT_EQ (copy.getAnalyser().getOrder(), 12);
    EXPECT_EQ (copy.getScale(), 1);
    EXPECT_FALSE (copy.isShowingNote());
    EXPECT_EQ (copy.getColorMap(), 3);

    // An empty element keeps every value.
    copy.loadSettings (juce::XmlElement ("Widget"));
    EXPECT_EQ (copy.getAnalyser().getOrder(), 12);
    EXPECT_EQ (copy.getColorMap(), 3);

    // An order out of range is clamped, text that is no number gives the default order; a scale
    // or colour map that names none reads as the Log axis and the Accent map. All are logged.
    struct Case { const char* key; const char* text; int order, scale, colorMap; bool logged; };
    const Case cases[] {
        { "fftOrder", "14", 14, 1, 3, false }, { "fftOrder", "9", 10, 1, 3, true }, { "fftOrder", "abc", 11, 1, 3, true },
        { "scale", "5", 12, 0, 3, true }, { "scale", "-1", 12, 0, 3, true },
        { "colorMap", "abc", 12, 1, 0, true }, { "colorMap", "99", 12, 1, 0, true },
    };

    for (const auto& c : cases)
    {
        SpectrumWidget w (otherTap);
        w.loadSettings (saved);
        juce::XmlElement e ("Widget");
        e.setAttribute (c.key, c.text);
        ScopedCapturingLogger log;
        w.loadSettings (e);
        EXPECT_EQ (w.getAnalyser().getOrder(), c.order) << c.key << "=" << c.text;
        EXPECT_EQ (w.getScale(), c.scale) << c.key << "=" << c.text;
        EXPECT_EQ (w.getColorMap(), c.colorMap) << c.key << "=" << c.text;
        EXPECT_EQ (log.contains (c.key), c.logged) << c.key << "=" << c.text;
    }
}

TEST_F (SpectrumWidgetTest, SettingsEditorOpensOnTheWidgetsValuesAndWritesBack)
{
    int changes = 0;
    auto editor = widget.createSettingsEditor ([&] { ++changes; });
    EXPECT_EQ (editor->getBounds().getWidth(), 220);
    EXPECT_EQ (editor->getHeight(), 128);
    auto boxes = uitest::findChildren<juce::ComboBox> (*editor);
    EXPECT_EQ (boxes[0]->getSelectedItemIndex(), 0); // "Auto"
    EXPECT_EQ (boxes[1]->getSelectedItemIndex(), 1); // Magma
    EXPECT_EQ (boxes[2]->getSelectedItemIndex(), 0); // Log
    EXPECT_TRUE (uitest::findChild<juce::ToggleButton> (*editor)->getToggleState());

    boxes[1]->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (widget.getColorMap(), 0);
    EXPECT_EQ (changes, 1);

    // A layout order outside the table (16384) opens on "1024".
    juce::XmlElement e ("Widget");
    e.setAttribute ("autoFFT", "0");
    e.setAttribute ("fftOrder", "14");
    widget.loadSettings (e);
    EXPECT_EQ (widget.getAnalyser().getSize(), 16384);
    auto second = widget.createSettingsEditor ({});
    EXPECT_EQ (uitest::findChild<juce::ComboBox> (*second)->getSelectedItemIndex(), 1);

    // The global map reaches the widget as it is.
    widget.setColorMap (1);
    EXPECT_EQ (widget.getColorMap(), 1);
}

//==============================================================================
TEST_F (SpectrumWidgetTest, PaintsASineAndSilenceInBothThemesWithinItsBounds)
{
    for (const auto& theme : WidgetTest::bothThemes)
    {
        applyTheme (theme.mode, juce::Colour (WidgetTest::testAccent));

        for (const auto& [w, h] : { std::pair { 320, 160 }, std::pair { 960, 320 }, std::pair { 10, 10 }, std::pair { 1, 1 } })
        {
            for (const bool sine : { true, false })
            {
                SpectrumWidget spectrum (tap);
                spectrum.setSize (w, h);
                if (sine)
                    TestSignals::fillRing (tap, rate, TestSignals::sine (440.0, rate, 0.5f, 0.5f));
                else
                    TestSignals::fillRing (tap, rate, TestSignals::silence());
                spectrum.refresh();

                const auto image = WidgetTest::renderWithMargin (spectrum, w, h);
                EXPECT_FALSE (WidgetTest::hasInkOutside (image, w, h)) << w << "x" << h;

                const auto name = juce::String ("spectrum-") + theme.name + "-" + juce::String (w) + "x"
                                  + juce::String (h) + (sine ? "-sine" : "-silence");
                if (w > 10)
                    WidgetTest::saveArtifact (image, name);

                if (w == 320 && sine)
                {
                    // Under the curve at 440 Hz the fill shows; at 15 kHz, as high up, only the plate.
                    const auto plotWidth = (double) w - 6.0;
                    const auto plotHeight = (float) h - 6.0f;
                    const auto yAt = [&] (float db)
                    { return WidgetTest::paintMargin + juce::roundToInt (3.0f + plotHeight * (-db / 90.0f)); };
                    const auto xAt = [&] (double f)
                    { return WidgetTest::paintMargin + juce::roundToInt (3.0f + SpectrumWidget::frequencyToX (f, rate, plotWidth, 0)); };
                    EXPECT_NE (image.getPixelAt (xAt (440.0), yAt (-30.0f)), image.getPixelAt (xAt (15000.0), yAt (-30.0f)));
                }
            }
        }
    }
}

//==============================================================================
TEST_F (SpectrumWidgetTest, FramesDrawnWithTheShortcutsAreTheFramesOfThePlainBlends)
{
    // Two widgets on the same sound, one drawn with the raster's shortcuts (copies of pixels
    // blended already, AVX2) and one with the plain SSE2 blends: every pixel must agree, over
    // several frames of a moving curve, in each theme, colour map, glow and backdrop, at a size
    // whose glow is drawn at half resolution and at one drawn at full resolution.
    const auto sound = [] (juce::int64 i)
    {
        const double t = (double) i / rate;
        const double tone = 0.35 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                          + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)
                          + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 2640.0 * t);
        const float noise = 0.05f * (juce::Random (i * 7919 + 11).nextFloat() - 0.5f);
        return std::pair<float, float> { (float) tone + noise, (float) (0.8 * tone) + noise };
    };

    struct Case { int theme, colorMap; bool glow, overFlat; int w, h; };
    const Case cases[] {
        { 0, 0, true, true, 1600, 500 },  { 0, 1, true, false, 1600, 500 }, { 1, 0, true, false, 1600, 500 },
        { 1, 3, true, true, 1600, 500 },  { 0, 1, false, true, 1600, 500 }, { 1, 0, false, false, 900, 300 },
        { 0, 0, true, false, 250, 120 },  { 1, 1, true, true, 250, 120 },
    };

    const auto paint = [] (SpectrumWidget& w, bool overFlat, bool shortcuts)
    {
        Raster::allowShortcuts (shortcuts, shortcuts);
        juce::Image image (juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
        {
            juce::Graphics g (image);
            const juce::Colour flat (0xFF141820);
            if (overFlat)
                g.fillAll (flat);
            const GlowScope glow (w.getGlow(), w.getGlowAmount());
            setFlatBackdropContext (overFlat ? std::optional<juce::Colour> (flat) : std::nullopt);
            w.paintEntireComponent (g, false);
            setFlatBackdropContext (std::nullopt);
        }
        Raster::allowShortcuts (true, true);
        return image;
    };

    for (const auto& c : cases)
    {
        const auto where = "theme " + std::to_string (c.theme) + ", map " + std::to_string (c.colorMap)
                         + (c.glow ? ", glow" : "") + (c.overFlat ? ", over flat" : "") + ", "
                         + std::to_string (c.w) + "x" + std::to_string (c.h);
        applyTheme (c.theme, juce::Colour (WidgetTest::testAccent));

        VisualiserTap sharedTap;
        sharedTap.setSampleRate (rate);
        SpectrumWidget fast (sharedTap), plain (sharedTap);
        juce::int64 next = 0;
        int framesCompared = 0;

        for (auto* w : { &fast, &plain })
        {
            w->setColorMap (c.colorMap);
            w->setGlow (c.glow, 1.0f);
            w->setSize (c.w, c.h);
        }

        for (int frame = 0; frame < 12; ++frame)
        {
            TestSignals::write (sharedTap, sound, 800, next, 800);
            fast.refresh();
            plain.refresh();

            if (frame < 6 && frame % 2 != 0)
                continue;

            const auto a = paint (fast, c.overFlat, true), b = paint (plain, c.overFlat, false);
            int differing = 0;
            const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < c.h; ++y)
                differing += std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) pa.lineStride) != 0 ? 1 : 0;

            EXPECT_EQ (differing, 0) << "rows differing, " << where << ", frame " << frame;
            ++framesCompared;

            if (frame == 11 && c.w == 1600)
                WidgetTest::saveArtifact (a, juce::String ("spectrum-shortcuts-") + where);
        }

        EXPECT_GT (framesCompared, 0);
    }
}
