// The canvas's fill leaves out the areas that audio widgets cover with opaque pixels of their own
// over the flat colour or the backdrop picture: every pixel of the editor must still be painted,
// whatever the window's buffer held before. Where the editor hands its audio widgets the pixels
// behind them and copies the picture composed over the canvas colour, what it paints must be,
// byte for byte, what it paints when every frame is blended by JUCE over the colour and the
// picture drawn as they are.
#include "layouts/FactoryLayouts.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"
#include "ui/OpaqueFrame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Editor = AudioPluginAudioProcessorEditor;

    struct EditorCoveredFillTest : EditorTest::EditorFixture {};

    struct EditorBackdropPixelsTest : EditorTest::EditorFixture
    {
        void TearDown() override
        {
            allowOpaqueBackdrops (true);
            picture.deleteFile();
            EditorTest::EditorFixture::TearDown();
        }

        juce::File picture = juce::File::createTempFile (".png");
    };

    void writeTone (AudioPluginAudioProcessor& processor, double& phase)
    {
        juce::AudioBuffer<float> audio (2, 800);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto v = (float) (0.5 * std::sin (phase));
            audio.setSample (0, i, v);
            audio.setSample (1, i, 0.7f * v);
            phase += juce::MathConstants<double>::twoPi * 440.0 / 48000.0;
        }
        processor.visualiserTap.write (audio, audio.getNumSamples());
    }

    // The editor painted over a buffer that held `before` everywhere.
    juce::Image paintOver (Editor& editor, juce::Colour before)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), false);
        image.clear (image.getBounds(), before);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        return image;
    }

    // A photo-like picture with translucent parts: a gradient whose alpha falls away to one side
    // under speckles of every opacity.
    bool writePicture (const juce::File& file)
    {
        juce::Image image (juce::Image::ARGB, 640, 400, true);
        {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3050A0), 0.0f, 0.0f, juce::Colour (0x20E0A040), 640.0f, 400.0f, false));
            g.fillAll();
            juce::Random random (11);
            for (int i = 0; i < 300; ++i)
            {
                g.setColour (juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                           (juce::uint8) random.nextInt (256), random.nextFloat()));
                g.fillEllipse (random.nextFloat() * 640.0f, random.nextFloat() * 400.0f, 4.0f + 30.0f * random.nextFloat(), 4.0f + 30.0f * random.nextFloat());
            }
        }

        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST_F (EditorCoveredFillTest, EveryPixelIsPaintedWhateverTheBufferHeldOnEveryFactoryLayout)
{
    processor.visualiserTap.setSampleRate (48000.0);
    double phase = 0.0;
    bool anyCovered = false;

    for (const auto& layout : getFactoryLayouts())
    {
        for (const auto& theme : WidgetTest::bothThemes)
        {
            const auto where = layout.name + " (" + theme.name + ")";
            EditorTest::removeLayoutFiles();
            auto editor = std::make_unique<Editor> (processor);
            editor->getCanvas()->loadPreset (layout.name);
            editor->getOptionsPanel().onThemeModeChanged (theme.mode);
            EditorTest::runBlock (processor, EditorTest::noteOns ({ 60, 64, 67 }));

            // A few frames: the widgets have painted once and say whether they cover their area.
            for (int frame = 0; frame < 4; ++frame)
            {
                writeTone (processor, phase);
                editor->timerCallback();
                paintOver (*editor, juce::Colours::black);
            }

            const auto first = paintOver (*editor, juce::Colour (0xFFFF00FFu));
            const auto second = paintOver (*editor, juce::Colour (0xFF00FF00u));
            EXPECT_EQ (uitest::countDifferentPixels (first, second), 0) << where;
            anyCovered = anyCovered || ! editor->getCanvas()->getAreasCoveredOverOpaqueBackdrop().isEmpty();

            // A widget of a new size draws a new background; its first paint covers it all too.
            if (auto* frame = editor->getCanvas()->frames.getFirst())
            {
                frame->setSize (frame->getWidth() - 37, frame->getHeight() - 23);
                const auto resizedFirst = paintOver (*editor, juce::Colour (0xFFFF00FFu));
                const auto resizedSecond = paintOver (*editor, juce::Colour (0xFF00FF00u));
                EXPECT_EQ (uitest::countDifferentPixels (resizedFirst, resizedSecond), 0) << where << " after a resize";
            }
        }
    }

    // The fill was really left out somewhere: the audio widgets of the factory layouts cover theirs.
    EXPECT_TRUE (anyCovered);
}

TEST_F (EditorBackdropPixelsTest, PaintsWhatJucesBlendOfEveryFramePaintsOnEveryFactoryLayout)
{
    ASSERT_TRUE (writePicture (picture));
    processor.visualiserTap.setSampleRate (48000.0);
    double phase = 0.0;
    bool anyCovered = false;

    struct Step
    {
        const char* name;
        std::function<void (AudioPluginAudioProcessor&)> apply;
    };

    const Step steps[] = {
        { "a fitted picture", [this] (AudioPluginAudioProcessor& p) { p.canvasBgImage = picture.getFullPathName(); p.canvasBgFit = 1; p.canvasBgDim = 0.3f; } },
        { "another dim", [] (AudioPluginAudioProcessor& p) { p.canvasBgDim = 0.6f; } },
        { "another canvas colour", [] (AudioPluginAudioProcessor& p) { p.canvasBgColour = 0xFF402838; } },
        { "a tiled picture", [] (AudioPluginAudioProcessor& p) { p.canvasBgFit = 3; } },
        { "no picture", [] (AudioPluginAudioProcessor& p) { p.canvasBgImage = {}; } },
    };

    for (const auto& layout : getFactoryLayouts())
    {
        for (const auto& theme : WidgetTest::bothThemes)
        {
            EditorTest::removeLayoutFiles();
            processor.canvasBgColour = 0;
            auto editor = std::make_unique<Editor> (processor);
            editor->getCanvas()->loadPreset (layout.name);
            editor->getOptionsPanel().onThemeModeChanged (theme.mode);
            EditorTest::runBlock (processor, EditorTest::noteOns ({ 60, 64, 67 }));

            for (const auto& step : steps)
            {
                const auto where = layout.name + " (" + theme.name + "), " + step.name;
                step.apply (processor);
                editor->repaint();

                // A few frames: the widgets have painted once and say whether they cover their area.
                for (int frame = 0; frame < 3; ++frame)
                {
                    writeTone (processor, phase);
                    editor->timerCallback();
                    paintOver (*editor, juce::Colours::black);
                }

                const auto handedOver = paintOver (*editor, juce::Colour (0xFFFF00FFu));
                EXPECT_TRUE (uitest::samePixelBytes (handedOver, paintOver (*editor, juce::Colour (0xFF00FF00u)))) << where;
                anyCovered = anyCovered || ! editor->getCanvas()->getAreasCoveredOverOpaqueBackdrop().isEmpty();

                allowOpaqueBackdrops (false);
                const auto blended = paintOver (*editor, juce::Colour (0xFFFF00FFu));
                allowOpaqueBackdrops (true);

                EXPECT_EQ (uitest::countDifferentPixels (handedOver, blended), 0) << where;
                EXPECT_TRUE (uitest::samePixelBytes (handedOver, blended)) << where;
            }
        }
    }

    // The pixels were really handed over somewhere.
    EXPECT_TRUE (anyCovered);
}
