// The canvas's fill leaves out the areas that audio widgets cover with opaque pixels of their own
// over the flat colour: every pixel of the editor must still be painted, whatever the window's
// buffer held before.
#include "layouts/FactoryLayouts.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/WidgetPaintChecks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Editor = AudioPluginAudioProcessorEditor;

    struct EditorCoveredFillTest : EditorTest::EditorFixture {};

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
