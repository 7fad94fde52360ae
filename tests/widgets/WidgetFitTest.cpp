#include <gtest/gtest.h>

#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetFrame.h"
#include "canvas/WidgetTypeRegistry.h"
#include "editor/EditorLayout.h"
#include "layouts/FactoryLayouts.h"
#include "layouts/LayoutFiles.h"
#include "widgets/WidgetCatalogue.h"
#include "widgets/WidgetServices.h"
#include "widgets/theory/NotePillsWidget.h"
#include "tests/support/FakeMidiInputDevices.h"
#include "tests/support/WidgetFitChecks.h"
#include "tests/support/WidgetPaintChecks.h"
#include "tests/support/WidgetTestHelpers.h"

#include <map>

// Every widget type painted at the sizes a user meets: its declared minimum, the sizes TIDY UP
// gives it (in a layout of all the types, and in each factory layout) and the whole canvas.
// Whatever the size, nothing may be drawn outside the widget, no part of it may lie outside it,
// and the texts of the widgets that show notes and tempo must fit their room at a readable size.

namespace
{
    // The canvas of the editor's window at a window size, with the header and status bar shown.
    juce::Rectangle<int> canvasOfWindow (int width, int height)
    {
        return { 0, 0, width, height - EditorLayout::headerHeight - EditorLayout::statusBarHeight };
    }

    const auto defaultCanvas = canvasOfWindow (EditorLayout::defaultWidth, EditorLayout::defaultHeight);
    const auto largestCanvas = canvasOfWindow (1600, 1000);

    struct SizeCase
    {
        juce::String type;
        juce::String where;
        int w, h;
    };

    juce::String describe (const SizeCase& c)
    {
        return c.type + " " + c.where + " " + juce::String (c.w) + "x" + juce::String (c.h);
    }

    class WidgetFitTest : public uitest::ThemedTest<WidgetTest::testAccent>
    {
    protected:
        // TIDY UP saves the canvas's layout; no other test finds it.
        void SetUp() override
        {
            getLayoutFile().deleteFile();
            ThemedTest::SetUp();
            ThemePalette::globalGlowEnabled = true;
            ThemePalette::globalGlowAmount = 1.0f;

            // A running metronome with the widest values it can show.
            metronome.setBpm (188.88);
            metronome.setTimeSignature (16, 16);
            metronome.enabled = true;
            metronome.effectiveBpm = 188.88;
            metronome.beatInBar = 0;
        }

        void TearDown() override
        {
            getLayoutFile().deleteFile();
        }

        std::unique_ptr<VizWidget> build (const juce::String& type)
        {
            return buildCatalogueWidget (type, services);
        }

        std::unique_ptr<WidgetCanvas> makeCanvas (juce::Rectangle<int> area)
        {
            auto canvas = std::make_unique<WidgetCanvas> ([this] (const juce::String& type) { return build (type); });
            canvas->setBounds (area);
            return canvas;
        }

        // The sizes the frames of a canvas give their widgets, as cases named after `where`.
        static void collect (WidgetCanvas& canvas, const juce::String& where, std::vector<SizeCase>& out)
        {
            canvas.layoutFrames();
            for (auto* frame : canvas.frames)
                if (auto* widget = frame->getWidget())
                    out.push_back ({ frame->typeId, where, widget->getWidth(), widget->getHeight() });
        }

        std::vector<SizeCase> collectSizes()
        {
            std::vector<SizeCase> cases;

            for (const auto& info : getWidgetTypes())
            {
                for (const auto& [where, area, cols, rows] : { std::tuple { "min", defaultCanvas, info.minCols, info.minRows },
                                                               std::tuple { "max", largestCanvas, 12, 8 } })
                {
                    auto canvas = makeCanvas (area);
                    canvas->addWidget (info.typeId, 0.0f, 0.0f, (float) cols, (float) rows, {});
                    collect (*canvas, where, cases);
                }
            }

            {
                auto canvas = makeCanvas (defaultCanvas);
                canvas->setEditMode (true);
                for (const auto& info : getWidgetTypes())
                    canvas->addWidgetOfType (info.typeId);
                canvas->tidyUp();
                collect (*canvas, "tidy-all", cases);
            }

            for (const auto& layout : getFactoryLayouts())
            {
                const auto xml = juce::parseXML (layout.text);
                if (xml == nullptr)
                {
                    ADD_FAILURE() << layout.name << " does not parse";
                    continue;
                }

                auto canvas = makeCanvas (canvasOfWindow (xml->getIntAttribute ("width", EditorLayout::defaultWidth),
                                                          xml->getIntAttribute ("height", EditorLayout::defaultHeight)));
                canvas->readLayoutXml (*xml, false);
                collect (*canvas, layout.name, cases);

                canvas->setEditMode (true);
                canvas->tidyUp();
                collect (*canvas, layout.name + " tidy", cases);
            }

            return cases;
        }

        // The state the widgets are shown: a chord of seven notes on Gb (two-letter names
        // throughout), or all twelve pitch classes.
        static MusicState heldNotes (bool allTwelve)
        {
            if (allTwelve)
                return WidgetTest::stateOf ({ 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59 });
            return WidgetTest::stateOf ({ 54, 58, 61, 65, 68, 72, 75 });
        }

        juce::MidiKeyboardState keyboardState;
        MetronomeSettings metronome;
        VisualiserTap visualiserTap;
        FakeMidiInputDevices midiDevices;
        ScopedWidgetMidiInputDevices useFakeDevices { midiDevices };

        const WidgetServices services { keyboardState, metronome, visualiserTap,
                                        [] { return false; }, [] (bool) {}, [] (int) { return 100; } };
    };
}

TEST_F (WidgetFitTest, EveryTypeKeepsItsContentInsideAndReadableFromTheMinimumToTheWholeCanvas)
{
    const auto cases = collectSizes();

    // Each type shows up at its minimum, on the whole canvas and after TIDY UP of all the types.
    std::map<juce::String, int> seen;
    for (const auto& c : cases)
        ++seen[c.type];
    for (const auto& info : getWidgetTypes())
        EXPECT_GE (seen[info.typeId], 3) << info.typeId;

    for (const auto& c : cases)
    {
        for (const bool allTwelve : { false, true })
        {
            for (const int labelMode : { 0, 1 })
            {
                // The label mode matters only to the note pills.
                if (labelMode != 0 && c.type != "notePills")
                    continue;

                SCOPED_TRACE (describe (c) + (allTwelve ? " 12 notes" : " 7 notes") + " mode " + juce::String (labelMode));
                auto widget = build (c.type);
                ASSERT_NE (widget, nullptr);

                if (auto* pills = dynamic_cast<NotePillsWidget*> (widget.get()))
                    pills->setLabelMode (labelMode);

                widget->setBounds (0, 0, c.w, c.h);
                widget->setMusicState (heldNotes (allTwelve));
                widget->refresh();

                // The frame clips a widget's glow at its edge; what the widget shows must be inside.
                for (const bool glowOn : { false, true })
                {
                    SCOPED_TRACE (glowOn ? "glow" : "no glow");
                    const GlowScope glow (glowOn, 1.0f);
                    const auto image = WidgetTest::renderWithMargin (*widget, c.w, c.h);

                    if (! glowOn)
                    {
                        const bool inkOutside = WidgetTest::hasInkOutside (image, c.w, c.h);
                        EXPECT_FALSE (inkOutside);
                        if (inkOutside)
                            WidgetTest::saveArtifact (image, "fit-outside-" + describe (c).replace (" ", "-"));
                    }

                    WidgetFit::expectChildrenInside (*widget);
                    WidgetFit::checkContent (*widget);

                    if (glowOn && (c.where == "tidy-all" || c.where == "min") && labelMode == 0)
                        WidgetTest::saveArtifact (image, "fit-" + c.type + "-" + c.where + (allTwelve ? "-12" : "-7"));
                }
            }
        }
    }
}
