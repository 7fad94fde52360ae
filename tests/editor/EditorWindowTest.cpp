#include "editor/StandaloneHooks.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/WidgetTestHelpers.h"
#include "ui/ThemePalette.h"

using namespace EditorTest;

TEST (ContentAspectConstrainer, RatioHoldsForTheContentBelowTheTitleBar)
{
    AudioPluginAudioProcessorEditor::ContentAspectConstrainer c;
    c.titleBarHeight = 31;
    c.setSizeLimits (460, 300, 100000, 100000);
    c.setFixedAspectRatio (16.0 / 9.0);

    // Dragging the right edge to 1100 px: content 1100 x 619, window 650 high.
    juce::Rectangle<int> bounds (100, 100, 1100, 700);
    c.checkBounds (bounds, { 100, 100, 1000, 700 }, { 0, 0, 4000, 4000 }, false, false, false, true);
    EXPECT_EQ (bounds.getWidth(), 1100);
    EXPECT_EQ (bounds.getHeight(), juce::roundToInt (1100 * 9.0 / 16.0) + 31);

    // Dragging the bottom edge: the width follows the content's height, not the window's.
    bounds = { 100, 100, 1100, 700 };
    c.checkBounds (bounds, { 100, 100, 1100, 650 }, { 0, 0, 4000, 4000 }, false, false, true, false);
    EXPECT_EQ (bounds.getHeight(), 700);
    EXPECT_NEAR (bounds.getWidth(), (700 - 31) * 16.0 / 9.0, 1.0);
}

TEST (StandaloneHooks, OptionsButtonIsFoundDepthFirstAndHidden)
{
    juce::Component root, bar, inner;
    juce::TextButton other ("Options "), nested ("Options"), later ("Options");
    root.addAndMakeVisible (bar);
    bar.addAndMakeVisible (other);
    bar.addAndMakeVisible (inner);
    inner.addAndMakeVisible (nested);
    root.addAndMakeVisible (later);

    EXPECT_EQ (findOptionsButton (root), &nested);
    EXPECT_TRUE (hideOptionsButtonUnder (root));
    EXPECT_FALSE (nested.isVisible());
    EXPECT_TRUE (later.isVisible());
    EXPECT_TRUE (other.isVisible());

    juce::Component empty;
    EXPECT_FALSE (hideOptionsButtonUnder (empty));
}

namespace
{
    struct EditorBackdropTest : EditorFixture {};
}

TEST_F (EditorBackdropTest, FittedPictureIsDimmedAndItsBarsAreNot)
{
    // A 4:3 picture in plain green.
    const auto picture = juce::File::createTempFile (".png");
    {
        juce::Image image (juce::Image::RGB, 400, 300, true);
        juce::Graphics (image).fillAll (juce::Colour (0xFF00FF00));
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    processor.canvasBgImage = picture.getFullPathName();
    processor.canvasBgFit = 1;
    processor.canvasBgDim = 0.5f;
    processor.statusBarVisible = false;

    AudioPluginAudioProcessorEditor editor (processor);
    editor.getCanvas()->clearWidgets();
    editor.setSize (1600, 46 + 600);
    const auto canvas = editor.getCanvas()->getBounds();
    ASSERT_EQ (canvas.getHeight(), 600);

    const auto image = WidgetTest::render (editor);
    const auto centre = image.getPixelAt (canvas.getCentreX(), canvas.getCentreY());
    EXPECT_NEAR (centre.getGreen(), 255 - 128, 2);
    EXPECT_EQ (centre.getRed(), 0);

    // 600 px high gives an 800 px wide picture: 400 px bars on each side keep the canvas colour.
    const auto bar = image.getPixelAt (canvas.getX() + 100, canvas.getCentreY());
    EXPECT_EQ (bar.getGreen(), bar.getRed());

    picture.deleteFile();
}

TEST_F (EditorBackdropTest, HeaderShowsTheMarkAndTheSavedLookIsUsed)
{
    // No layout carries a look here (a layout's look would win over the processor's): the
    // factory presets are taken as seeded already and there is no layout.xml.
    ASSERT_TRUE (writeTextFileSafely (getFactorySeededMarkerFile(), "1"));
    processor.accentColour = 0xFF3366FF;
    AudioPluginAudioProcessorEditor editor (processor);
    editor.setSize (1100, 740);
    const auto image = WidgetTest::render (editor);

    // The accent mark at (12, 19) to (20, 27) takes the processor's accent.
    EXPECT_EQ (image.getPixelAt (16, 23).getARGB(), 0xFF3366FFu);
}
