// Reading a layout from its text, as a start or a preset switch does: through the reader alone
// (bytes to elements), and into the editor's canvas (elements to widgets and the look). The
// target is under 5 ms per read for a layout of 256 widgets, the most a canvas takes.
#include <benchmark/benchmark.h>

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "layouts/FactoryLayouts.h"
#include "layouts/LayoutFiles.h"

namespace
{
    constexpr double targetMs = 5.0;

    const juce::String& largestFactoryLayout()
    {
        static const auto text = []
        {
            juce::String largest;
            for (const auto& layout : getFactoryLayouts())
                if (layout.text.getNumBytesAsUTF8() > largest.getNumBytesAsUTF8())
                    largest = layout.text;
            return largest;
        }();
        return text;
    }

    // The largest factory layout's root with LayoutRanges::maxWidgets widgets, each with every
    // attribute a widget writes, alternating the two kinds the editor builds.
    const juce::String& fullLayout()
    {
        static const auto text = []
        {
            auto root = parseLayoutText (largestFactoryLayout());
            root->deleteAllChildElements();

            for (int i = 0; i < LayoutRanges::maxWidgets; ++i)
            {
                auto* widget = root->createNewChildElement (LayoutKeys::widgetTag);
                LayoutWidgetEntry entry;
                entry.type = i % 2 == 0 ? "keyboard" : "chordName";
                entry.rect = { (float) (i % 16) * 1.25f, (float) (i / 16) * 1.25f, 1.2f, 1.2f };
                entry.font = "IBM Plex Sans";
                entry.glow = true;
                entry.glowAmount = 0.75f;
                writeWidgetEntry (*widget, entry);
                widget->setAttribute ("kbLow", 36);
                widget->setAttribute ("kbHigh", 84);
                widget->setAttribute ("kbStyle", "Console Light");
                widget->setAttribute ("chordLabelMode", 1);
            }

            root->setAttribute ("cols", 20);
            root->setAttribute ("rows", 20);
            return root->toString();
        }();
        return text;
    }

    void reportPerRead (benchmark::State& state, double startMs, int widgets)
    {
        const auto perRead = (juce::Time::getMillisecondCounterHiRes() - startMs) / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        state.counters["read_ms"] = perRead;
        state.counters["target_pct"] = 100.0 * perRead / targetMs;
        state.counters["widgets"] = widgets;
    }

    void parseOnly (benchmark::State& state, const juce::String& text)
    {
        int widgets = 0;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto _ : state)
        {
            auto document = parseLayoutText (text);
            widgets = document != nullptr ? document->getNumChildElements() : -1;
            benchmark::DoNotOptimize (document.get());
        }

        reportPerRead (state, start, widgets);
    }

    void intoTheEditor (benchmark::State& state, const juce::String& text)
    {
        AudioPluginAudioProcessor processor;
        AudioPluginAudioProcessorEditor editor (processor);
        editor.setSize (1290, 842);
        auto& canvas = *editor.getCanvas();
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto _ : state)
            if (auto document = parseLayoutText (text))
                canvas.readLayoutXml (*document, false);

        reportPerRead (state, start, canvas.frames.size());
    }
}

static void BM_ParseLargestFactoryLayout (benchmark::State& state) { parseOnly (state, largestFactoryLayout()); }
static void BM_Parse256WidgetLayout (benchmark::State& state) { parseOnly (state, fullLayout()); }
static void BM_ReadLargestFactoryLayoutIntoEditor (benchmark::State& state) { intoTheEditor (state, largestFactoryLayout()); }
static void BM_Read256WidgetLayoutIntoEditor (benchmark::State& state) { intoTheEditor (state, fullLayout()); }

BENCHMARK (BM_ParseLargestFactoryLayout)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Parse256WidgetLayout)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadLargestFactoryLayoutIntoEditor)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Read256WidgetLayoutIntoEditor)->Unit (benchmark::kMillisecond);
