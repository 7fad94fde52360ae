// Over a backdrop picture (and over the flat colour) the editor hands its audio widgets the pixels
// behind them and copies the picture composed over the canvas colour; what it paints must be,
// byte for byte, what it paints when every frame is blended by JUCE over the colour and the
// picture drawn as they are, on every factory layout in both themes, after the picture or the
// colour changed, and whatever the window's buffer held before.
#include "layouts/FactoryLayouts.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"
#include "ui/OpaqueFrame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Editor = AudioPluginAudioProcessorEditor;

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
