// The backdrop picture, composed over the canvas colour, reaches a widget's paint only where
// nothing else lies between (live mode, a frame on the canvas of the picture's size, overlapping
// no other, untransformed); a popped-out widget gets its window's flat colour instead.
#include <gtest/gtest.h>

#include "tests/support/FakeMidiInputDevices.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetTypeRegistry.h"
#include "ui/OpaqueFrame.h"
#include "ui/ThemePalette.h"

#include <functional>

namespace
{
    // Remembers the backdrop its frame handed over while it painted, and says it covers its area
    // as the audio widgets do.
    class BackdropProbe final : public VizWidget
    {
    public:
        void paint (juce::Graphics&) override
        {
            ++paints;
            seen = getOpaqueBackdropContext();
            setCoversItsAreaOverAFlatBackdrop (true);
        }

        int paints = 0;
        OpaqueBackdrop seen;
    };

    juce::Image gradientPicture (int w, int h)
    {
        juce::Image picture (juce::Image::ARGB, w, h, true);
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x80203040), 0.0f, 0.0f, juce::Colour (0xFFE0C0A0), (float) w, (float) h, false));
        g.fillAll();
        return picture;
    }

    struct PictureCanvas
    {
        FakeMidiInputDevices devices;
        ScopedWidgetMidiInputDevices devicesScope { devices };
        std::vector<BackdropProbe*> probes;
        WidgetCanvas canvas { [this] (const juce::String&)
        {
            auto probe = std::make_unique<BackdropProbe>();
            probes.push_back (probe.get());
            return std::unique_ptr<VizWidget> (std::move (probe));
        } };
        const juce::Colour colour { 0xFF121418 };

        PictureCanvas()
        {
            canvas.setSize (1200, 800);
            canvas.addWidget ("padGrid", 0, 0, 3, 2, {});
            canvas.addWidget ("keyboard", 0, 4, 12, 2, {});
            canvas.layoutFrames();
            canvas.setFlatBackground (std::nullopt);
            canvas.setBackdropPicture (gradientPicture (1200, 800), colour);
        }

        ~PictureCanvas() { canvas.clearWidgets(); }

        void paint()
        {
            juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
            juce::Graphics g (image);
            canvas.paintEntireComponent (g, false);
        }
    };
}

TEST (WidgetCanvasBackdropPicture, reachesAWidgetOnlyWhereNothingLiesBetween)
{
    struct Case
    {
        const char* name;
        std::function<void (PictureCanvas&)> arrange;
        bool firstGetsIt, secondGetsIt;
    };

    const Case cases[] = {
        { "live, apart", [] (PictureCanvas&) {}, true, true },
        { "no picture", [] (PictureCanvas& f) { f.canvas.setBackdropPicture ({}, f.colour); }, false, false },
        { "translucent canvas colour", [] (PictureCanvas& f) { f.canvas.setBackdropPicture (gradientPicture (1200, 800), f.colour.withAlpha (0.5f)); }, false, false },
        { "a picture of another size", [] (PictureCanvas& f) { f.canvas.setBackdropPicture (gradientPicture (2400, 1600), f.colour); }, false, false },
        { "edit mode", [] (PictureCanvas& f) { f.canvas.setEditMode (true); }, false, false },
        { "overlapping", [] (PictureCanvas& f) { f.canvas.frames[1]->setBounds (f.canvas.frames[0]->getBounds().translated (20, 20)); }, false, false },
        { "transformed", [] (PictureCanvas& f) { f.canvas.frames[1]->setTransform (juce::AffineTransform::translation (0.5f, 0.0f)); }, true, false },
        { "the flat colour instead", [] (PictureCanvas& f) { f.canvas.setFlatBackground (f.colour); }, false, false },
    };

    for (const auto& c : cases)
    {
        PictureCanvas f;
        c.arrange (f);
        f.paint();

        ASSERT_EQ (f.probes.size(), 2u) << c.name;
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& seen = f.probes[i]->seen;
            EXPECT_EQ (seen.hasPicture(), i == 0 ? c.firstGetsIt : c.secondGetsIt) << c.name << ", widget " << i;

            if (seen.hasPicture())
            {
                EXPECT_EQ (seen.origin, &f.canvas) << c.name;
                EXPECT_EQ (seen.picture.getBounds(), f.canvas.getLocalBounds()) << c.name;
                // The picture composed over the colour, opaque where the picture is not.
                EXPECT_EQ (seen.picture.getPixelAt (0, 0).getAlpha(), 255) << c.name;
            }
        }

        EXPECT_FALSE (getOpaqueBackdropContext().isKnown()) << c.name << ": the frame left its backdrop in force";
    }
}

TEST (WidgetCanvasBackdropPicture, coversOnlyTheWidgetsComposedOverIt)
{
    // What the editor may leave out of its picture and fill: the areas of the widgets that lie
    // whole on the picture and said they cover their area; none in edit mode or without a picture.
    PictureCanvas f;
    f.canvas.frames[1]->setBounds (f.canvas.frames[1]->getBounds().withX (f.canvas.getWidth() - 300));  // hangs over the edge
    f.paint();
    f.paint();

    const auto& covered = f.canvas.getAreasCoveredOverOpaqueBackdrop();
    ASSERT_EQ (covered.getNumRectangles(), 1);
    EXPECT_EQ (covered.getRectangle (0), f.canvas.frames[0]->getBounds());

    f.canvas.setEditMode (true);
    EXPECT_TRUE (f.canvas.getAreasCoveredOverOpaqueBackdrop().isEmpty());
    f.canvas.setEditMode (false);
    f.canvas.setBackdropPicture ({}, f.colour);
    EXPECT_TRUE (f.canvas.getAreasCoveredOverOpaqueBackdrop().isEmpty());
}

TEST (WidgetCanvasBackdropPicture, aPoppedOutWidgetGetsItsWindowsColour)
{
    // The pop-out is a real window: this runs under Xvfb.
    PictureCanvas f;
    f.canvas.popOut (f.canvas.frames[0]);
    ASSERT_EQ (f.canvas.popOuts.size(), 1);

    auto& holder = f.canvas.popOuts[0]->getHolder();
    juce::Image image (juce::Image::ARGB, holder.getWidth(), holder.getHeight(), true);
    {
        juce::Graphics g (image);
        holder.paintEntireComponent (g, false);
    }

    const auto& seen = f.probes[0]->seen;
    ASSERT_GT (f.probes[0]->paints, 0);
    EXPECT_FALSE (seen.hasPicture());
    ASSERT_TRUE (seen.colour.has_value());
    EXPECT_EQ (seen.colour->getARGB(), ThemePalette::appBackground.getARGB());
    EXPECT_FALSE (getOpaqueBackdropContext().isKnown()) << "the window left its backdrop in force";

    f.canvas.bringAllBack();
}
