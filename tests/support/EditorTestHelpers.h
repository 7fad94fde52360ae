#pragma once

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "layouts/LayoutFiles.h"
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
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        p.processBlock (buffer, midi);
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

        AudioPluginAudioProcessor processor;
    };
}
