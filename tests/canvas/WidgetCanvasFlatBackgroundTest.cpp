// The flat colour under the canvas reaches a widget's paint only where nothing else lies between:
// live mode, a frame on the canvas, overlapping no other.
#include <gtest/gtest.h>

#include "tests/support/FakeMidiInputDevices.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetTypeRegistry.h"
#include "ui/OpaqueFrame.h"

#include <functional>
#include <optional>

namespace
{
    // Remembers the backdrop its frame handed over while it painted.
    class BackdropProbe final : public VizWidget
    {
    public:
        // The backdrop is in force only while the frame paints its widget, so it has to be read
        // here and kept for the checks afterwards.
        void paint (juce::Graphics&) override
        {
            ++paints;
            seen = getFlatBackdropContext();
        }

        // Tells a widget that was never painted from one that was painted without a backdrop,
        // since both leave the colour empty.
        int paints = 0;
        std::optional<juce::Colour> seen;
    };

    // Members are destroyed in reverse order, so the canvas and its widgets go first, while the
    // devices and the probe list they refer to still exist. The probe pointers do not own
    // anything; they follow the order in which widgets were added and hold only while the canvas
    // keeps those widgets.
    struct FlatBackgroundCanvas
    {
        FakeMidiInputDevices devices;
        ScopedWidgetMidiInputDevices devicesScope { devices };
        std::vector<BackdropProbe*> probes;
        juce::Component under;  // declared before the canvas, so that it outlives being its child
        WidgetCanvas canvas { [this] (const juce::String&)
        {
            auto probe = std::make_unique<BackdropProbe>();
            probes.push_back (probe.get());
            return std::unique_ptr<VizWidget> (std::move (probe));
        } };

        FlatBackgroundCanvas()
        {
            // The size is set before the frames are laid out, as their pixel bounds derive from
            // it. The widgets take rows 0 to 2 and 4 to 6, so they start without touching.
            canvas.setSize (1200, 800);
            canvas.addWidget ("padGrid", 0, 0, 3, 2, {});
            canvas.addWidget ("keyboard", 0, 4, 12, 2, {});
            canvas.layoutFrames();
        }

        void paint()
        {
            juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
            juce::Graphics g (image);
            // Painting into an image exercises the whole component tree without needing a window.
            canvas.paintEntireComponent (g, false);
        }
    };
}

TEST (WidgetCanvasFlatBackground, reachesAWidgetOnlyWhereNothingLiesBetween)
{
    const auto canvasColour = juce::Colour (0xFF121418);

    struct Case
    {
        const char* name;
        std::optional<juce::Colour> flat;
        std::function<void (FlatBackgroundCanvas&)> arrange;
        bool firstGetsIt, secondGetsIt;
    };

    const Case cases[] = {
        { "live, apart", canvasColour, [] (FlatBackgroundCanvas&) {}, true, true },
        { "a backdrop picture", std::nullopt, [] (FlatBackgroundCanvas&) {}, false, false },
        { "translucent canvas colour", canvasColour.withAlpha (0.5f), [] (FlatBackgroundCanvas&) {}, false, false },
        { "edit mode", canvasColour, [] (FlatBackgroundCanvas& f) { f.canvas.setEditMode (true); }, false, false },
        { "overlapping", canvasColour, [] (FlatBackgroundCanvas& f)
          {
              auto* second = f.canvas.frames[1];
              // Moving it by 20 pixels makes the two frames overlap, which costs both of them the
              // backdrop, not just the one in front.
              second->setBounds (f.canvas.frames[0]->getBounds().translated (20, 20));
          }, false, false },
        { "the other popped out", canvasColour, [] (FlatBackgroundCanvas& f) { f.canvas.frames[1]->poppedOut = true; }, true, false },
        { "something else painted under one", canvasColour, [] (FlatBackgroundCanvas& f)
          {
              f.under.setBounds (f.canvas.frames[1]->getBounds().removeFromTop (10));
              // Index 0 puts the component at the back, so it is painted before the frames and its
              // strip of 10 pixels lies between the canvas colour and the second widget.
              f.canvas.addAndMakeVisible (f.under, 0);
          }, true, false },
        { "something else painted over one", canvasColour, [] (FlatBackgroundCanvas& f)
          {
              f.under.setBounds (f.canvas.frames[1]->getBounds().removeFromTop (10));
              // Without an index it goes to the front and is painted after the frames, so what
              // lies under the widget is still the flat colour.
              f.canvas.addAndMakeVisible (f.under);
          }, true, true },
    };

    for (const auto& c : cases)
    {
        FlatBackgroundCanvas f;
        c.arrange (f);
        // Set after the arrangement, so each case paints with its frames already in their final
        // state.
        f.canvas.setFlatBackground (c.flat);
        f.paint();

        ASSERT_EQ (f.probes.size(), 2u) << c.name;
        for (size_t i = 0; i < 2; ++i)
        {
            const bool expected = i == 0 ? c.firstGetsIt : c.secondGetsIt;
            if (f.probes[i]->paints == 0)
                continue;  // a popped-out widget is not painted inside its frame

            EXPECT_EQ (f.probes[i]->seen.has_value(), expected) << c.name << ", widget " << i;
            // A missing colour has already been reported above; this check keeps the test from
            // reading an empty optional.
            if (expected && f.probes[i]->seen.has_value())
            {
                EXPECT_EQ (f.probes[i]->seen->getARGB(), canvasColour.getARGB()) << c.name;
            }
        }

        EXPECT_FALSE (getFlatBackdropContext().has_value()) << c.name << ": the frame left its backdrop in force";
    }
}
