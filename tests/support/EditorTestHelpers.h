#pragma once

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "layouts/LayoutFiles.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/UiTestHelpers.h"
#include "widgets/theory/ChordNameWidget.h"
#include "widgets/theory/KeyboardWidget.h"

#include <gtest/gtest.h>

namespace EditorTest
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // One audio block through the processor, with the given MIDI.
    inline void runBlock (AudioPluginAudioProcessor& p, juce::MidiBuffer midi = {})
    {
        ProcessorTestSupport::Block block (blockSize);
        block.midi = std::move (midi);
        block.run (p);
    }

    inline juce::MidiBuffer noteOns (std::initializer_list<int> notes)
    {
        juce::MidiBuffer midi;
        int offset = 0;
        for (auto n : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), offset++);
        return midi;
    }

    template <typename WidgetType>
    WidgetType* findWidget (AudioPluginAudioProcessorEditor& editor)
    {
        if (auto* canvas = editor.getCanvas())
            for (auto* frame : canvas->frames)
                if (auto* w = dynamic_cast<WidgetType*> (frame->getWidget()))
                    return w;
        return nullptr;
    }

    // Every test starts without layouts or presets (the log beside them stays).
    inline void removeLayoutFiles()
    {
        getLayoutFile().deleteFile();
        getActivePresetFile().deleteFile();
        getDefaultPresetFile().deleteFile();
        getFactorySeededMarkerFile().deleteFile();
        getPresetsFolder().deleteRecursively();
    }

    // An editor applies its processor's look to the whole process; every test leaves it as it found it.
    struct EditorFixture : ::testing::Test
    {
        void SetUp() override
        {
            removeLayoutFiles();
            processor.prepareToPlay (sampleRate, blockSize);
        }

        void TearDown() override
        {
            processor.releaseResources();
        }

        uitest::LookReset lookReset;
        AudioPluginAudioProcessor processor;
    };

    // One editor of the default size on its processor, and the canvas it shows.
    struct OpenEditorFixture : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
            editor->setSize (1100, 740);
            canvas = editor->getCanvas();
            ASSERT_NE (canvas, nullptr);
        }

        void TearDown() override
        {
            editor.reset();
            EditorFixture::TearDown();
        }

        // A canvas with exactly these widgets, 6 x 2 cells each, one under the other, laid out.
        void showWidgets (std::initializer_list<const char*> types)
        {
            canvas->clearWidgets();
            float y = 0.0f;
            for (auto* type : types)
            {
                ASSERT_NE (canvas->addWidget (type, 0.0f, y, 6.0f, 2.0f, {}), nullptr) << type;
                y += 2.0f;
            }
            canvas->layoutFrames();
        }

        std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
        WidgetCanvas* canvas = nullptr;
    };
}
