// The characters outside ASCII that the interface draws with the embedded faces: every one the
// faces have, and the three they lack drawn as shapes instead of the missing-glyph box.
#include "tests/support/UiTestHelpers.h"
#include "ui/SymbolText.h"

#include <gtest/gtest.h>

namespace
{
    using Slot = FontRegistry::Slot;

    // A code point no font of ours maps: what the face draws for a character it lacks.
    constexpr juce::juce_wchar surelyMissing = 0x10FFFD;

    juce::String glyphOutline (juce::Typeface& face, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        if (glyphs.isEmpty())
            return {};

        juce::Path outline;
        face.getOutlineForGlyph (glyphs.getFirst(), outline);
        return outline.toString() + " advance " + juce::String (offsets[1]);
    }

    // The face draws the character with its missing-glyph shape.
    bool faceLacks (juce::Typeface& face, juce::juce_wchar c)
    {
        return glyphOutline (face, c) == glyphOutline (face, surelyMissing);
    }

    struct SymbolTextTest : uitest::ThemedTest<>
    {
        static juce::Typeface::Ptr face (Slot slot)
        {
            auto typeface = FontRegistry::getInstance().getTypeface (slot);
            EXPECT_NE (typeface, nullptr);
            return typeface;
        }

        // One character in black on white, 40 px high, through the plain text path or ours.
        static juce::Image drawOne (juce::juce_wchar c, bool asSymbol)
        {
            juce::Image image (juce::Image::RGB, 60, 60, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            g.setFont (getInterfaceFont (40.0f, 400));
            const auto text = juce::String::charToString (c);
            if (asSymbol)
                SymbolText::drawText (g, text, image.getBounds(), juce::Justification::centred, false);
            else
                g.drawText (text, image.getBounds(), juce::Justification::centred, false);
            return image;
        }

        static bool inked (const juce::Image& image, juce::Point<int> p)
        {
            return image.getPixelAt (p.x, p.y).getBrightness() < 0.5f;
        }
    };
}

TEST_F (SymbolTextTest, TheEmbeddedFacesHoldEveryOtherCharacterTheInterfaceDraws)
{
    // The sans faces draw the interface texts (hints, tooltips, frame buttons, meter readouts),
    // the mono faces the note-font values, captions, shortened folder paths and the hidden
    // status bar's preview.
    const juce::String sansTexts = juce::String::fromUTF8 ("\xe2\x80\xa6\xe2\x80\x94\xc2\xb7\xc3\x97\xe2\x89\x88\xe2\x88\x9e\xe2\x86\x97\xe2\x86\xa9");
    const juce::String monoTexts = juce::String::fromUTF8 ("\xc3\x97\xe2\x80\xa6\xc2\xb7\xe2\x80\x94");

    for (const auto& [slots, texts] : { std::pair { std::vector { Slot::sans400, Slot::sans500, Slot::sans600, Slot::sans700 }, sansTexts },
                                        std::pair { std::vector { Slot::mono400, Slot::mono500, Slot::mono600 }, monoTexts } })
        for (const auto slot : slots)
            for (const auto c : texts)
            {
                auto typeface = face (slot);
                ASSERT_NE (typeface, nullptr);
                EXPECT_FALSE (faceLacks (*typeface, c)) << typeface->getName() << " " << typeface->getStyle()
                                                          << " lacks U+" << juce::String::toHexString ((int) c);
            }
}

TEST_F (SymbolTextTest, TheDotTheRingAndTheArrowAreShapesWhereTheFaceWouldDrawItsBox)
{
    const juce::String symbols = juce::String::fromUTF8 ("\xe2\x97\x8f\xe2\x97\x8b\xe2\x96\xbe");

    // Why they are drawn as shapes: the faces have none of them.
    for (const auto c : symbols)
    {
        EXPECT_TRUE (SymbolText::isDrawnSymbol (c));
        EXPECT_TRUE (faceLacks (*face (Slot::sans400), c)) << "U+" << juce::String::toHexString ((int) c);
    }
    EXPECT_FALSE (SymbolText::isDrawnSymbol ('o'));

    for (const auto c : symbols)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c).toStdString());
        const auto box = drawOne (c, false);
        const auto shape = drawOne (c, true);
        ASSERT_GT (uitest::countDifferentPixels (box, shape), 50);

        // The shape keeps to the cell the box had, and is no box: none of the box's corners is inked.
        juce::Rectangle<int> shapeInk;
        for (int y = 0; y < shape.getHeight(); ++y)
            for (int x = 0; x < shape.getWidth(); ++x)
                if (inked (shape, { x, y }))
                    shapeInk = shapeInk.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : shapeInk.getUnion ({ x, y, 1, 1 });
        ASSERT_FALSE (shapeInk.isEmpty());
        EXPECT_GT (shapeInk.getHeight(), 6);
        EXPECT_FALSE (inked (shape, shapeInk.getBottomLeft().translated (0, -1)));
        EXPECT_FALSE (inked (shape, shapeInk.getBottomRight().translated (-1, -1)));

        const auto centre = shapeInk.getCentre();
        bool rightShape = false;
        if (c == 0x25CF)        // a dot: solid through its middle
            rightShape = inked (shape, centre);
        else if (c == 0x25CB)   // a ring: open in its middle, closed round it
            rightShape = ! inked (shape, centre) && inked (shape, { shapeInk.getX() + 1, centre.y })
                         && inked (shape, { centre.x, shapeInk.getY() + 1 });
        else                    // pointing down: a full edge at the top, a point at the bottom
            rightShape = inked (shape, { shapeInk.getX() + 1, shapeInk.getY() + 1 })
                         && inked (shape, { shapeInk.getRight() - 2, shapeInk.getY() + 1 })
                         && inked (shape, { centre.x, shapeInk.getBottom() - 2 });
        EXPECT_TRUE (rightShape);
    }
}

TEST_F (SymbolTextTest, TextAroundTheSymbolsIsDrawnAsThePlainTextPathDrawsIt)
{
    // Text without symbols comes out exactly as juce::Graphics::drawText draws it, ellipsis included.
    for (const bool ellipsis : { false, true })
    {
        juce::Image plain (juce::Image::ARGB, 120, 20, true), ours (juce::Image::ARGB, 120, 20, true);
        const auto text = juce::String ("Sustain    MIDI in    Key    Tap 120 and more");
        for (auto* image : { &plain, &ours })
        {
            juce::Graphics g (*image);
            g.setColour (juce::Colours::black);
            g.setFont (getInterfaceFont (12.0f, 400));
            if (image == &plain)
                g.drawText (text, image->getBounds(), juce::Justification::centredLeft, ellipsis);
            else
                SymbolText::drawText (g, text, image->getBounds(), juce::Justification::centredLeft, ellipsis);
        }
        EXPECT_EQ (uitest::countDifferentPixels (plain, ours), 0) << ellipsis;
    }
}
