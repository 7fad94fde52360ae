/*
 * Checks a scrolling spectrogram from its axis and window maths up to its rendered pixels. Most
 * tests follow one path: audio goes into the ring of a tap, `refresh()` turns it into one column
 * of dB values per row and writes that column into a ring-shaped image through a 256-entry colour
 * table, and a render shows the image with the newest column at the right. A widget needs a size
 * before `refresh()` has any effect, so tests lay it out first. Settings travel as XML attributes,
 * and attributes left out of an element keep their current values, which several tests rely on to
 * change one setting at a time.
 */
#include "widgets/audio/SpectrogramWidget.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TestSignals.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"
#include "ui/ColourMaps.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 48000.0;

    // Gives each test a fresh tap and a widget reading from it, along with helpers that reduce a
    // column to its peak level, peak row and peak width.
    struct SpectrogramWidgetTest : uitest::ThemedTest<WidgetTest::testAccent>
    {
        VisualiserTap tap;
        // Built from `tap`, so it has to stay declared after it: members are constructed in
        // declaration order and destroyed in reverse.
        SpectrogramWidget widget { tap };

        void SetUp() override
        {
            // Overriding `SetUp` hides the base version, so the theme set-up runs only because it
            // is called here.
            ThemedTest::SetUp();
            tap.setSampleRate (rate);
        }

        // Calibration needs no smoothing and no tilt.
        void makePlain (SpectrogramWidget& w, bool sharp = false)
        {
            // Sets just these three attributes; FFT size and colour map stay as the widget had
            // them. A smoothing of 1.0 takes the new column whole, so one refresh is enough to
            // read a level.
            juce::XmlElement e ("Widget");
            e.setAttribute ("reassign", sharp);
            e.setAttribute ("smoothAlpha", 1.0);
            e.setAttribute ("tilt", 0.0);
            w.loadSettings (e);
        }

        static float loudest (const std::vector<float>& column)
        {
            // The column must not be empty, since `max_element` would then return `end()`. Lay the
            // widget out before calling this.
            return *std::max_element (column.begin(), column.end());
        }

        static int loudestRow (const std::vector<float>& column)
        {
            // Row 0 is the top of the axis, so with equal peaks the first match is the one with
            // the higher frequency.
            return (int) (std::max_element (column.begin(), column.end()) - column.begin());
        }

        // Rows within 20 dB of the loudest: how wide a sine is drawn.
        static int rowsNearTheTop (const std::vector<float>& column)
        {
            const auto top = loudest (column);
            return (int) std::count_if (column.begin(), column.end(), [top] (float db) { return db > top - 20.0f; });
        }
    };
}

//==============================================================================
TEST (SpectrogramAnalysis, AxisTopRowsAndColourIndices)
{
    // The top is half the sample rate, limited to 20 kHz and held at 40 Hz or more. At a rate of
    // 50 Hz half would be 25 Hz, but 40 is returned, which keeps the top an octave above the 20 Hz
    // bottom.
    EXPECT_DOUBLE_EQ (SpectrogramAnalyser::topFrequency (22050.0), 11025.0);
    EXPECT_DOUBLE_EQ (SpectrogramAnalyser::topFrequency (44100.0), 20000.0);
    EXPECT_DOUBLE_EQ (SpectrogramAnalyser::topFrequency (50.0), 40.0);
    EXPECT_DOUBLE_EQ (SpectrogramAnalyser::rowFrequency (0, 300, 20000.0), 20000.0);
    EXPECT_NEAR (SpectrogramAnalyser::rowFrequency (299, 300, 20000.0), 20.0, 1e-9);
    // Row 149.5 is halfway between rows 0 and 299, and on a logarithmic axis halfway is the
    // geometric mean, about 632 Hz.
    EXPECT_NEAR (SpectrogramAnalyser::rowFrequency (149.5, 300, 20000.0), std::sqrt (20.0 * 20000.0), 1e-6);
    EXPECT_DOUBLE_EQ (SpectrogramAnalyser::rowFrequency (0, 1, 20000.0), 20000.0); // one row: no division by zero

    struct Case { float db; int index; };
    // The table spans -90 to -6 dB. -48 dB is 42 of those 84 dB, so 0.5 * 255 = 127.5, which
    // rounds to 128. Values outside the span stick to the ends and NaN goes to entry 0, so no
    // input can index past the table.
    for (const auto& c : { Case { -100.0f, 0 }, Case { -90.0f, 0 }, Case { -48.0f, 128 }, Case { -6.0f, 255 },
                           Case { 12.0f, 255 }, Case { std::numeric_limits<float>::quiet_NaN(), 0 },
                           Case { std::numeric_limits<float>::infinity(), 255 },
                           Case { -std::numeric_limits<float>::infinity(), 0 } })
        EXPECT_EQ (spectrogramColourIndex (c.db), c.index) << c.db;
}

TEST (SpectrogramAnalysis, TapersCarryTheEnergyOfAHannWindow)
{
    SpectrogramAnalyser analyser;
    analyser.setOrder (10);
    const auto n = analyser.getSize();
    double hannEnergy = 0.0;
    // Dividing by n, not n - 1, gives the periodic Hann window, whose energy is 3n/8: 384 for the
    // 1024 samples of order 10.
    for (int i = 0; i < n; ++i)
        hannEnergy += std::pow (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n), 2.0);

    // Each taper has to match the Hann energy by itself to within 0.1 percent, not just on average
    // over the set.
    for (int k = 0; k < SpectrogramAnalyser::numTapers; ++k)
    {
        double energy = 0.0;
        for (auto v : analyser.getTaper (k))
            energy += (double) v * v;
        EXPECT_NEAR (energy / hannEnergy, 1.0, 1e-3) << "taper " << k;
    }

    // Orders are limited to 10 through 14, that is 1024 to 16384 samples, at both ends.
    analyser.setOrder (20);
    EXPECT_EQ (analyser.getOrder(), 14);
    analyser.setOrder (3);
    EXPECT_EQ (analyser.getOrder(), 10);
}

//==============================================================================
TEST_F (SpectrogramWidgetTest, NothingHappensBeforeTheFirstLayoutAndThePaintIsDark)
{
    // Audio is waiting in the ring, so the missing layout is the only reason why the refresh does
    // nothing.
    TestSignals::fillRing (tap, rate, TestSignals::sine (1000.0, rate, 1.0f, 1.0f));
    widget.refresh();
    EXPECT_FALSE (widget.isImageReady());
    EXPECT_FALSE (widget.getAnalyser().isReady());
    EXPECT_EQ (widget.getOrderInUse(), -1);

    // The image starts out transparent, so the expected colour can only come from `paint` filling
    // the area.
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    widget.paint (g);
    EXPECT_EQ (image.getPixelAt (4, 4), juce::Colour (SpectrogramWidget::emptyColour));
}

TEST_F (SpectrogramWidgetTest, AutoSizeFollowsTheHeight)
{
    struct Case { int height; int size; };
    // Each threshold is tested on both sides: 8192 starts at a height of 420 and 4096 at 240. The
    // image is never lower than 4 rows, so a height of 1 still gets 4.
    for (const auto& c : { Case { 420, 8192 }, Case { 419, 4096 }, Case { 240, 4096 }, Case { 239, 2048 }, Case { 1, 2048 } })
    {
        widget.setSize (100, c.height);
        EXPECT_EQ (widget.getAnalyser().getSize(), c.size) << c.height;
        EXPECT_EQ (widget.getImage().getHeight(), std::max (c.height, 4));
    }
}

TEST_F (SpectrogramWidgetTest, SmoothReadsAFullScaleSineAtMinusSixAndSilenceAtTheFloor)
{
    widget.setSize (200, 300);
    makePlain (widget);
    const auto n = widget.getAnalyser().getSize();
    // The bin centres below are computed for this size, so a different one would make the level
    // checks meaningless; hence the assert.
    ASSERT_EQ (n, 4096);

    struct Case { int bin; float amplitude; float expectedDb; };
    // Bins 43 and 700 lie at about 504 Hz and 8203 Hz. A full-scale sine reads as half its
    // amplitude, -6.02 dB, and a tenth of the amplitude is another 20 dB down. Sitting on a bin
    // centre keeps the reading free of loss between bins.
    for (const auto& c : { Case { 43, 1.0f, -6.02f }, Case { 43, 0.1f, -26.02f }, Case { 700, 1.0f, -6.02f } })
    {
        const auto frequency = TestSignals::binCentre (c.bin, n, rate);
        TestSignals::fillRing (tap, rate, TestSignals::sine (frequency, rate, c.amplitude, c.amplitude));
        widget.refresh();
        const auto& column = widget.getColumn();
        EXPECT_NEAR (loudest (column), c.expectedDb, 0.1f) << frequency << " Hz";
        const auto rowHz = SpectrogramAnalyser::rowFrequency (loudestRow (column), 300, 20000.0);
        // The log2 of the ratio is the error in octaves. 300 rows cover about 10 octaves, so a row
        // is about 0.033 octave and the tolerance is one and a half rows.
        EXPECT_NEAR (std::log2 (rowHz / frequency), 0.0, 0.05) << frequency << " Hz";
    }

    // Silence: every row at the floor and entry 0 of the table, scrolling in from the right.
    TestSignals::fillRing (tap, rate, TestSignals::silence());
    widget.refresh();
    for (auto db : widget.getColumn())
        ASSERT_EQ (db, -100.0f);
    // The write column is the next one to be filled, so the newest lies just before it. Adding the
    // width first keeps the value from going negative: with a width of 200 and write column 0 the
    // result is 199.
    const auto written = (widget.getWriteColumn() + widget.getImage().getWidth() - 1) % widget.getImage().getWidth();
    EXPECT_EQ (widget.getImage().getPixelAt (written, 150), widget.getLutColour (0));
}

TEST_F (SpectrogramWidgetTest, SharpPutsASineInFewerRowsThanSmoothAtItsTrueFrequency)
{
    // Both widgets read the same tap, so the two modes are compared on identical samples.
    SpectrogramWidget sharp (tap);
    for (auto* w : { &widget, &sharp })
        w->setSize (200, 400);
    makePlain (widget, false);
    makePlain (sharp, true);

    // At a size of 4096 a bin is 11.72 Hz wide, which puts this at bin 105.3. A mode that can only
    // place energy on bin centres would miss it.
    const auto frequency = 1234.5; // between two bins
    TestSignals::fillRing (tap, rate, TestSignals::sine (frequency, rate, 0.5f, 0.5f));
    widget.refresh();
    sharp.refresh();

    EXPECT_LE (rowsNearTheTop (sharp.getColumn()), 2);
    EXPECT_LT (rowsNearTheTop (sharp.getColumn()), rowsNearTheTop (widget.getColumn()));
    const auto rowHz = SpectrogramAnalyser::rowFrequency (loudestRow (sharp.getColumn()), 400, 20000.0);
    // Rows are about 0.025 octave apart here and the sine falls at row 160.9, so only row 161 is
    // close enough to pass.
    EXPECT_NEAR (std::log2 (rowHz / frequency), 0.0, 0.01);
}

TEST_F (SpectrogramWidgetTest, TiltLiftsOnlyTheRowsAboveOneKilohertz)
{
    SpectrogramWidget tilted (tap);
    for (auto* w : { &widget, &tilted })
        w->setSize (100, 300);
    makePlain (widget);
    makePlain (tilted);
    juce::XmlElement e ("Widget");
    // The element carries the tilt alone, so the smoothing of 1.0 from `makePlain` stays in force
    // and the two columns differ by nothing but the tilt.
    e.setAttribute ("tilt", 6.0);
    tilted.loadSettings (e);

    TestSignals::fillRing (tap, rate, TestSignals::sine (300.0, rate, 0.5f, 0.5f));
    widget.refresh();
    tilted.refresh();

    for (int r = 0; r < 300; ++r)
    {
        const auto f = SpectrogramAnalyser::rowFrequency (r, 300, 20000.0);
        // The lift is 6 dB for each octave above 1 kHz: 6 dB at 2 kHz and about 25.9 dB at 20 kHz.
        // Rows without signal have to rise by the same amount.
        const auto lift = f > 1000.0 ? 6.0 * std::log2 (f / 1000.0) : 0.0;
        ASSERT_NEAR (tilted.getColumn()[(size_t) r] - widget.getColumn()[(size_t) r], lift, 1e-3) << f << " Hz";
    }
}

TEST_F (SpectrogramWidgetTest, SmoothingWeighsTheNewColumnOnPower)
{
    widget.setSize (100, 300);
    makePlain (widget);
    juce::XmlElement e ("Widget");
    e.setAttribute ("smoothAlpha", 0.5);
    widget.loadSettings (e);

    // 4096 is the automatic size for a height of 300, so the sine sits on a bin centre and reads
    // exactly -6.02 dB before smoothing.
    const auto frequency = TestSignals::binCentre (43, 4096, rate);
    TestSignals::fillRing (tap, rate, TestSignals::sine (frequency, rate, 1.0f, 1.0f));
    widget.refresh();
    // The average starts from zero power, so the first column gives 0.5 of the full power, or
    // -3.01 dB. The second gives 0.5 * 0.5 + 0.5 = 0.75, or -1.25 dB. Averaging the dB values
    // instead would start from the floor and land far lower.
    EXPECT_NEAR (loudest (widget.getColumn()), -6.02f - 3.01f, 0.1f);  // half the power
    widget.refresh();
    EXPECT_NEAR (loudest (widget.getColumn()), -6.02f - 1.25f, 0.1f);  // three quarters
}

TEST_F (SpectrogramWidgetTest, TheNewestColumnIsDrawnAtTheRightEdgeAndTheTableFollowsTheTheme)
{
    // With a width of 40 the newest column is at x = 39 and the one before it at x = 38.
    widget.setSize (40, 100);
    makePlain (widget);
    widget.setColorMap (colorMapAccent);
    TestSignals::fillRing (tap, rate, TestSignals::sine (1000.0, rate, 1.0f, 1.0f));
    widget.refresh();
    const auto rowOf1k = loudestRow (widget.getColumn());
    auto image = uitest::render (widget);
    EXPECT_NE (image.getPixelAt (39, rowOf1k), widget.getLutColour (0));
    EXPECT_EQ (image.getPixelAt (38, rowOf1k), widget.getLutColour (0)); // not yet written: silence

    TestSignals::fillRing (tap, rate, TestSignals::silence());
    applyTheme (0, juce::Colour (0xFF2080FFu));
    // `image` was rendered before the theme changed, so this still holds the old accent colour.
    // The next refresh moves that column from x = 39 to x = 38.
    const auto oldLoud = image.getPixelAt (39, rowOf1k);
    widget.refresh();
    image = uitest::render (widget);
    EXPECT_EQ (image.getPixelAt (38, rowOf1k), oldLoud) << "older columns keep their colours";
    EXPECT_EQ (widget.getLutColour (255), getColorMapColour (colorMapAccent, 1.0f));
    // The table bends its input with a power of 1.25, so entry 128 takes the map at about 0.42,
    // not 0.5. The ends, 0 and 1, are not moved by the bend.
    EXPECT_EQ (widget.getLutColour (128), getColorMapColour (colorMapAccent, std::pow (128.0f / 255.0f, 1.25f)));
}

TEST_F (SpectrogramWidgetTest, ResizingKeepsThePictureInTimeOrder)
{
    widget.setSize (40, 100);
    makePlain (widget);
    TestSignals::fillRing (tap, rate, TestSignals::sine (1000.0, rate, 1.0f, 1.0f));
    for (int i = 0; i < 30; ++i)
        widget.refresh();
    TestSignals::fillRing (tap, rate, TestSignals::silence());
    for (int i = 0; i < 20; ++i) // the ring wraps: 20 sine columns, then 20 silent ones
        widget.refresh();
    const auto row = 100 / 2;
    const auto before = uitest::render (widget);

    widget.setSize (80, 100);
    // Resizing unrolls the ring so that the oldest column comes first. The next write then goes to
    // column 0 and replaces the oldest one; copying the ring as it lay would leave the seam in the
    // middle of the picture.
    EXPECT_EQ (widget.getWriteColumn(), 0);
    const auto after = uitest::render (widget);
    // Twice as wide: each old column covers two; the oldest stays at the left.
    for (const int x : { 4, 30, 70 })
        EXPECT_TRUE (uitest::near (after.getPixelAt (x, row), before.getPixelAt (x / 2, row), 24)) << x;
}

//==============================================================================
TEST_F (SpectrogramWidgetTest, SettingsRoundTripAndNonFiniteValuesGiveTheDefaults)
{
    widget.setSize (100, 300);
    auto editor = widget.createSettingsEditor ({});
    auto boxes = uitest::findChildren<juce::ComboBox> (*editor);
    ASSERT_EQ (boxes.size(), 5u);
    EXPECT_EQ (editor->getHeight(), 160);
    // The rows these boxes open on are the defaults: smooth mode, light smoothing, automatic size,
    // Magma and 3 dB per octave.
    const int opened[] { 0, 1, 0, 1, 1 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (boxes[i]->getSelectedItemIndex(), opened[i]) << i;

    // Ids are the row index plus one. The synchronous notification runs each callback before the
    // call returns, so the widget can be checked straight afterwards.
    boxes[0]->setSelectedId (2, juce::sendNotificationSync); // Sharp
    boxes[1]->setSelectedId (3, juce::sendNotificationSync); // Medium
    boxes[2]->setSelectedId (6, juce::sendNotificationSync); // 16384
    boxes[3]->setSelectedId (3, juce::sendNotificationSync); // Viridis
    boxes[4]->setSelectedId (3, juce::sendNotificationSync); // 6 dB/oct
    EXPECT_EQ (widget.getAnalyser().getSize(), 16384);

    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    // The order in which attributes are written is pinned as well as their values.
    const char* order[] { "reassign", "smoothAlpha", "autoFft", "fftOrder", "tilt", "colorMap" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (saved.getAttributeName (i), order[i]);
    EXPECT_EQ (saved.getStringAttribute ("reassign"), "1");
    EXPECT_EQ (saved.getDoubleAttribute ("smoothAlpha"), 0.5);
    EXPECT_EQ (saved.getStringAttribute ("fftOrder"), "14");

    SpectrogramWidget copy (tap);
    // This widget is never given a size. A fixed order still takes effect without a layout,
    // whereas the automatic one has no height to follow and reports -1.
    copy.loadSettings (saved);
    EXPECT_TRUE (copy.isReassigning());
    EXPECT_FLOAT_EQ (copy.getSmoothAlpha(), 0.5f);
    EXPECT_FALSE (copy.isAutoFft());
    EXPECT_EQ (copy.getOrderInUse(), 14);
    EXPECT_FLOAT_EQ (copy.getTilt(), 6.0f);
    EXPECT_EQ (copy.getColorMap(), 2);

    // A smoothing of 0.3 opens on "Light" and smooths with 0.3; a chosen order opens on its row.
    juce::XmlElement light ("Widget");
    light.setAttribute ("smoothAlpha", "0.3");
    copy.loadSettings (light);
    EXPECT_FLOAT_EQ (copy.getSmoothAlpha(), 0.3f);
    auto copyEditor = copy.createSettingsEditor ({});
    auto copyBoxes = uitest::findChildren<juce::ComboBox> (*copyEditor);
    EXPECT_EQ (copyBoxes[1]->getSelectedItemIndex(), 1);
    // The order is still 14 from the earlier load, as the second element held only the smoothing.
    // "Auto" takes row 0 and order 10 row 1, so order 14 is on row 5.
    EXPECT_EQ (copyBoxes[2]->getSelectedItemIndex(), 5);

    // "Auto" follows the height again at once.
    boxes[2]->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (widget.isAutoFft());
    EXPECT_EQ (widget.getAnalyser().getSize(), 4096);
}

TEST_F (SpectrogramWidgetTest, HostileLayoutValuesNeverLeaveTheColourTable)
{
    struct Case { const char* key; const char* text; float alpha, tilt; int colorMap, order; };
    // Text and non-finite numbers fall back to a default, while finite numbers out of range go to
    // the nearest limit: -2 becomes 0, 1e30 becomes 6 and order 30 becomes 14. The colour map
    // differs, as a bad number selects map 0 and is not limited.
    const Case cases[] {
        { "smoothAlpha", "nan", 0.75f, 3.0f, 1, 12 }, { "smoothAlpha", "inf", 0.75f, 3.0f, 1, 12 },
        { "smoothAlpha", "-2", 0.0f, 3.0f, 1, 12 }, { "smoothAlpha", "abc", 0.75f, 3.0f, 1, 12 },
        { "tilt", "nan", 0.75f, 3.0f, 1, 12 }, { "tilt", "-inf", 0.75f, 3.0f, 1, 12 },
        { "tilt", "1e30", 0.75f, 6.0f, 1, 12 }, { "colorMap", "abc", 0.75f, 3.0f, 0, 12 },
        { "colorMap", "7", 0.75f, 3.0f, 0, 12 }, { "fftOrder", "abc", 0.75f, 3.0f, 1, 12 },
        { "fftOrder", "30", 0.75f, 3.0f, 1, 14 },
    };

    for (const auto& c : cases)
    {
        SpectrogramWidget w (tap);
        w.setSize (60, 300);
        juce::XmlElement e ("Widget");
        // With the automatic size on, the height of 300 would choose order 12 whatever the
        // attribute says, and the order cases would test nothing.
        e.setAttribute ("autoFft", false);
        e.setAttribute (c.key, c.text);
        // Has to exist before `loadSettings`, since the check below expects a message naming the
        // bad key.
        ScopedCapturingLogger log;
        w.loadSettings (e);
        EXPECT_FLOAT_EQ (w.getSmoothAlpha(), c.alpha) << c.key << "=" << c.text;
        EXPECT_FLOAT_EQ (w.getTilt(), c.tilt) << c.key << "=" << c.text;
        EXPECT_EQ (w.getColorMap(), c.colorMap) << c.key << "=" << c.text;
        EXPECT_EQ (w.getOrderInUse(), c.order) << c.key << "=" << c.text;
        EXPECT_TRUE (log.contains (c.key)) << c.key << "=" << c.text;

        TestSignals::fillRing (tap, rate, TestSignals::sine (1000.0, rate, 1.0f, 1.0f));
        // A NaN that got into the smoothing or the tilt would show up in the column, so one
        // refresh on real audio follows each load.
        w.refresh();
        for (auto db : w.getColumn())
            ASSERT_FALSE (std::isnan (db)) << c.key << "=" << c.text;
    }
}

//==============================================================================
TEST_F (SpectrogramWidgetTest, PaintsASineAndSilenceInBothThemesWithinItsBounds)
{
    for (const auto& theme : WidgetTest::bothThemes)
    {
        applyTheme (theme.mode, juce::Colour (WidgetTest::testAccent));

        // The 120 frames fill part of the two wide pictures but wrap the ring many times at widths
        // of 10 and 1.
        for (const auto& [w, h] : { std::pair { 320, 160 }, std::pair { 640, 420 }, std::pair { 10, 10 }, std::pair { 1, 1 } })
        {
            for (const bool sharp : { false, true })
            {
                for (const bool sine : { true, false })
                {
                    SpectrogramWidget spectrogram (tap);
                    spectrogram.setSize (w, h);
                    juce::XmlElement e ("Widget");
                    e.setAttribute ("reassign", sharp);
                    spectrogram.loadSettings (e);

                    for (int frame = 0; frame < 120; ++frame)
                    {
                        if (sine)
                            TestSignals::fillRing (tap, rate, TestSignals::sine (220.0 * (1 + frame / 30), rate, 0.5f, 0.5f));
                        else if (frame == 0)
                            TestSignals::fillRing (tap, rate, TestSignals::silence());
                        spectrogram.refresh();
                    }

                    const auto image = WidgetTest::renderWithMargin (spectrogram, w, h);
                    EXPECT_FALSE (WidgetTest::hasInkOutside (image, w, h)) << w << "x" << h;
                    if (w > 10)
                        WidgetTest::saveArtifact (image, juce::String ("spectrogram-") + theme.name + "-" + juce::String (w)
                                                             + "x" + juce::String (h) + (sharp ? "-sharp" : "-smooth")
                                                             + (sine ? "-sine" : "-silence"));
                }
            }
        }
    }
}

// On a light canvas silence is the light background, not a black block; the loud end of each
// map stays the map's. A theme change turns the silent part of the picture into the new floor.
TEST_F (SpectrogramWidgetTest, TheLightThemeShowsSilenceAsItsBackgroundAndAThemeChangeRecoloursIt)
{
    applyTheme (1, juce::Colour (WidgetTest::testAccent));
    // Copied after the light theme is applied, so that it can still be compared once the test has
    // switched to the dark theme and back.
    const auto lightBackground = ThemePalette::background;

    {
        SpectrogramWidget empty (tap);
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        empty.paint (g);
        EXPECT_EQ (image.getPixelAt (4, 4), lightBackground);
    }

    for (const int map : { colorMapMagma, colorMapViridis, colorMapIce, colorMapMono, colorMapAccent })
    {
        SCOPED_TRACE (map);
        SpectrogramWidget spectrogram (tap);
        spectrogram.setColorMap (map);
        spectrogram.setSize (40, 60);
        EXPECT_EQ (spectrogram.getLutColour (0), lightBackground);
        EXPECT_EQ (spectrogram.getLutColour (255), getColorMapColour (map, 1.0f).withAlpha (1.0f));
        EXPECT_FALSE (uitest::near (spectrogram.getLutColour (128), lightBackground, 30));
        // The picture before any audio is silence too.
        EXPECT_EQ (uitest::render (spectrogram).getPixelAt (20, 30), lightBackground);
    }

    widget.setSize (40, 100);
    makePlain (widget);
    TestSignals::fillRing (tap, rate, TestSignals::silence());
    // Five silent columns and one sine leave the sine at x = 39, silence at x = 34 to 38 and
    // everything further left unwritten, so both kinds of empty pixel can be checked.
    for (int i = 0; i < 5; ++i)
        widget.refresh();
    TestSignals::fillRing (tap, rate, TestSignals::sine (1000.0, rate, 1.0f, 1.0f));
    widget.refresh();
    const auto rowOf1k = loudestRow (widget.getColumn());
    auto image = uitest::render (widget);
    EXPECT_EQ (image.getPixelAt (38, 5), lightBackground);      // a silent column
    EXPECT_EQ (image.getPixelAt (5, rowOf1k), lightBackground); // never written
    // The sine peaks near -6 dB, which is where the table reaches entry 255.
    const auto loud = image.getPixelAt (39, rowOf1k);
    // A full-scale sine reads the top of the map.
    EXPECT_TRUE (uitest::near (loud, getColorMapColour (colorMapMagma, 1.0f), 8)) << loud.toDisplayString (false);

    TestSignals::fillRing (tap, rate, TestSignals::silence());
    applyTheme (0, juce::Colour (WidgetTest::testAccent));
    // One more silent column moves the sine to x = 38. Silence drawn before the change is now at x
    // = 37, new silence is at x = 39, and x = 5 has still not been written.
    widget.refresh();
    image = uitest::render (widget);
    EXPECT_EQ (widget.getLutColour (0), getColorMapColour (colorMapMagma, 0.0f));
    EXPECT_EQ (image.getPixelAt (39, 5), widget.getLutColour (0));
    EXPECT_EQ (image.getPixelAt (5, rowOf1k), widget.getLutColour (0));
    EXPECT_EQ (image.getPixelAt (37, 5), widget.getLutColour (0));
    EXPECT_EQ (image.getPixelAt (38, rowOf1k), loud) << "sound already drawn keeps its colours";

    // With the default tilt the top rows of silence sit a little above the floor: they change
    // with the theme too, and match the silence drawn after the change.
    SpectrogramWidget tilted (tap);
    // Keeps the default tilt of 3 dB per octave: at 20 kHz that lifts silence by about 13 dB, from
    // -100 to -87 dB, just past the -90 dB where the table starts.
    tilted.setSize (40, 100);
    for (int i = 0; i < 10; ++i)
    {
        TestSignals::fillRing (tap, rate, TestSignals::silence());
        tilted.refresh();
    }
    applyTheme (1, juce::Colour (WidgetTest::testAccent));
    TestSignals::fillRing (tap, rate, TestSignals::silence());
    tilted.refresh();
    const auto picture = uitest::render (tilted);
    EXPECT_NE (picture.getPixelAt (35, 0), tilted.getLutColour (0)) << "the top row is above the floor";
    // Column 35 was drawn under the dark theme and column 39 after the change, so equal colours
    // show that the lifted silence was recoloured too.
    EXPECT_EQ (picture.getPixelAt (35, 0), picture.getPixelAt (39, 0));
    // The bottom row is at 20 Hz, where the tilt adds nothing, so it shows the plain background.
    EXPECT_EQ (picture.getPixelAt (35, 99), lightBackground);
}
