#include <gtest/gtest.h>

#include "canvas/WidgetPalette.h"
#include "canvas/WidgetTypeRegistry.h"
#include "tests/support/UiTestHelpers.h"

#include <vector>

namespace
{
    using Palette = WidgetPalette;

    struct Picks
    {
        std::vector<juce::String> typeIds;
        int closes = 0;

        void attach (Palette& palette)
        {
            palette.onPick = [this] (const juce::String& id) { typeIds.push_back (id); };
            palette.onClose = [this] { ++closes; };
        }
    };

    void clickTile (Palette::Tile& tile)
    {
        tile.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Perceived brightness 0..1 of an opaque pixel.
    float brightness (juce::Colour c)
    {
        return (0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue());
    }

    // The largest brightness difference between any pixel of the area and the reference colour.
    float strongestContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour reference)
    {
        float best = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = std::max (best, std::abs (brightness (image.getPixelAt (x, y)) - brightness (reference)));
        return best;
    }

    class WidgetPaletteTest : public uitest::ThemedTest<>
    {
    protected:
        Palette palette;
        Picks picks;

        void SetUp() override
        {
            ThemedTest::SetUp();
            picks.attach (palette);
        }

        const std::vector<std::unique_ptr<Palette::Tile>>& tiles() { return palette.getContent().getTiles(); }
    };
}

TEST_F (WidgetPaletteTest, listsEveryRegisteredTypeOnceInThePalettesOrderUnderItsSection)
{
    struct Row { const char* section; const char* label; const char* typeId; };
    const Row expected[] = {
        { "Notes & theory",   "Keyboard",    "keyboard" },
        { "Notes & theory",   "Chord Name",  "chordName" },
        { "Notes & theory",   "Circle",      "circleOfFifths" },
        { "Notes & theory",   "Now Playing", "notePills" },
        { "Notes & theory",   "Chromatic",   "chromaticStrip" },
        { "Notes & theory",   "Key Badge",   "keyBadge" },
        { "Notes & theory",   "Staff",       "musicStaff" },
        { "Notes & theory",   "Pad Grid",    "padGrid" },
        { "Rhythm & timing",  "Metronome",   "metronome" },
        { "Rhythm & timing",  "Beat Bar",    "beatBar" },
        { "Audio & metering", "Scope",       "oscilloscope" },
        { "Audio & metering", "Spectrum",    "spectrum" },
        { "Audio & metering", "Spectrogram", "spectrogram" },
        { "Audio & metering", "Waveform",    "waveform" },
        { "Audio & metering", "VU",          "vuMeter" },
        { "Audio & metering", "Loudness",    "loudness" },
        { "Audio & metering", "Stereometer", "stereometer" },
    };

    std::vector<Row> listed;
    for (const auto& section : palette.getSections())
        for (const auto& entry : section.entries)
            listed.push_back ({ section.title.toRawUTF8(), entry.label.toRawUTF8(), entry.typeId.toRawUTF8() });

    const auto& types = getWidgetTypes();
    ASSERT_EQ (palette.getSections().size(), 3u);
    ASSERT_EQ (listed.size(), std::size (expected));
    ASSERT_EQ (tiles().size(), types.size());

    for (size_t i = 0; i < listed.size(); ++i)
    {
        SCOPED_TRACE (expected[i].typeId);
        EXPECT_EQ (juce::String (listed[i].section), expected[i].section);
        EXPECT_EQ (juce::String (listed[i].label), expected[i].label);
        EXPECT_EQ (juce::String (listed[i].typeId), expected[i].typeId);
        EXPECT_NE (findWidgetType (listed[i].typeId), nullptr);
        EXPECT_EQ (tiles()[i]->getButtonText(), expected[i].label);
        EXPECT_TRUE (tiles()[i]->isVisible());
        EXPECT_EQ (tiles()[i]->getParentComponent(), &palette.getContent());
        EXPECT_FALSE (tiles()[i]->getTriggeredOnMouseDown());
        EXPECT_EQ (tiles()[i]->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
}

TEST_F (WidgetPaletteTest, eachTileReportsItsOwnTypeIdOnceAndNeverCloses)
{
    for (size_t i = 0; i < tiles().size(); ++i)
        clickTile (*tiles()[i]);

    std::vector<juce::String> listed;
    for (const auto& section : palette.getSections())
        for (const auto& entry : section.entries)
            listed.push_back (entry.typeId);

    ASSERT_EQ (picks.typeIds.size(), getWidgetTypes().size());
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ (picks.typeIds[i], listed[i]);
    EXPECT_EQ (picks.closes, 0);

    // Without an owner's callback a click is simply ignored.
    palette.onPick = nullptr;
    clickTile (*tiles().front());
    EXPECT_EQ (picks.typeIds.size(), getWidgetTypes().size());
}

TEST_F (WidgetPaletteTest, closeBoxFiresOnCloseWithinItsHalfOpenRectangleOnly)
{
    palette.setSize (210, 622);
    ASSERT_EQ (palette.getCloseBox(), juce::Rectangle<int> (180, 12, 20, 20));

    struct Case { float x, y; int closes; };
    const Case cases[] = {
        { 180.0f, 12.0f, 1 },  // top-left corner is inside
        { 199.0f, 31.0f, 1 },  // last pixel inside
        { 200.0f, 20.0f, 0 },  // right edge is outside
        { 190.0f, 32.0f, 0 },  // bottom edge is outside
        { 179.0f, 20.0f, 0 },
        { 100.0f, 20.0f, 0 },  // the title: nothing
        { 100.0f, 300.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        picks.closes = 0;
        uitest::releaseAt (palette, c.x, c.y);
        EXPECT_EQ (picks.closes, c.closes);
    }
    EXPECT_TRUE (picks.typeIds.empty());

    palette.onClose = nullptr;
    uitest::releaseAt (palette, 185.0f, 15.0f); // no owner: no call, no crash
}

TEST (WidgetPaletteLayout, tileColumnsFollowTheViewportWidth)
{
    struct Case { int viewportWidth, contentWidth, tileWidth, rightX; };
    const Case cases[] = {
        { 200, 190, 79, 98 },
        { 206, 196, 82, 101 },
        { 129, 120, 44, 63 },  // narrower than 130: the content stays 120 wide
        { 0,   120, 44, 63 },
    };

    const auto sections = Palette::buildSections();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.viewportWidth);
        const auto layout = Palette::layoutContent (sections, c.viewportWidth);
        EXPECT_EQ (layout.width, c.contentWidth);
        EXPECT_EQ (layout.height, 622 - 45 - 8);
        ASSERT_EQ (layout.tiles.size(), 17u);
        EXPECT_EQ (layout.tiles[0], juce::Rectangle<int> (12, 28, c.tileWidth, 46));
        EXPECT_EQ (layout.tiles[1], juce::Rectangle<int> (c.rightX, 28, c.tileWidth, 46));
        EXPECT_EQ (layout.captions[0], juce::Rectangle<int> (14, 8, c.contentWidth - 26, 16));
    }
}

TEST (WidgetPaletteLayout, sectionsStackCaptionsAndRowsOfTwo)
{
    const auto sections = Palette::buildSections();
    const auto layout = Palette::layoutContent (sections, 200);

    // Notes: caption at 8, four rows from 28; rhythm: caption at 246, one row at 266;
    // audio: caption at 325, rows from 345.
    ASSERT_EQ (layout.captions.size(), 3u);
    EXPECT_EQ (layout.captions[1].getY(), 8 + 20 + 4 * 53 + 6);
    EXPECT_EQ (layout.captions[2].getY(), 246 + 20 + 53 + 6);

    // "Metronome" left and "Beat Bar" right on the rhythm section's one row.
    EXPECT_EQ (layout.tiles[8], juce::Rectangle<int> (12, 266, 79, 46));
    EXPECT_EQ (layout.tiles[9], juce::Rectangle<int> (98, 266, 79, 46));

    // "Stereometer", the seventh audio tile, alone on the left of the fourth row.
    EXPECT_EQ (layout.tiles[16], juce::Rectangle<int> (12, 345 + 3 * 53, 79, 46));
    EXPECT_EQ (layout.height, 345 + 4 * 53 + 6 + 6);
}

TEST_F (WidgetPaletteTest, resizedPlacesViewportAndContentAndGivesThePreferredHeight)
{
    EXPECT_EQ (palette.getPreferredHeight(), 622);

    palette.setSize (204, 400);
    EXPECT_EQ (palette.getViewport().getBounds(), juce::Rectangle<int> (2, 45, 200, 347));
    EXPECT_EQ (palette.getContent().getBounds(), juce::Rectangle<int> (0, 0, 190, 569));
    EXPECT_EQ (tiles()[1]->getBounds(), juce::Rectangle<int> (98, 28, 79, 46));
    EXPECT_EQ (tiles()[16]->getBounds(), juce::Rectangle<int> (12, 504, 79, 46));
    EXPECT_TRUE (palette.getViewport().isVerticalScrollBarShown());
    EXPECT_FALSE (palette.getViewport().isHorizontalScrollBarShown());
    EXPECT_EQ (palette.getViewport().getScrollBarThickness(), 8);
    EXPECT_EQ (palette.getViewport().getViewedComponent(), &palette.getContent());

    const auto& captions = palette.getContent().getCaptions();
    ASSERT_EQ (captions.size(), 3u);
    EXPECT_EQ (captions[1].title, "Rhythm & timing");
    EXPECT_EQ (captions[1].bounds, juce::Rectangle<int> (14, 246, 164, 16));

    // Too short for the header and margin: the viewport shrinks to nothing, never negative.
    struct Case { int h, viewportY, viewportH; };
    for (const auto& c : { Case { 30, 30, 0 }, Case { 50, 45, 0 }, Case { 60, 45, 7 } })
    {
        SCOPED_TRACE (c.h);
        palette.setSize (204, c.h);
        EXPECT_EQ (palette.getViewport().getY(), c.viewportY);
        EXPECT_EQ (palette.getViewport().getHeight(), c.viewportH);
    }

    // A scrolled content keeps its place when the palette is resized.
    palette.setSize (204, 300);
    palette.getViewport().setViewPosition (0, 100);
    palette.setSize (204, 310);
    EXPECT_EQ (palette.getViewport().getViewPositionY(), 100);
}

TEST_F (WidgetPaletteTest, panelPaintsItsCardHeaderAndSeparator)
{
    const auto image = uitest::paintToImage (palette, 210, 622);

    EXPECT_TRUE (uitest::near (uitest::pixel (image, 105, 40), ThemePalette::overlayBackground));
    EXPECT_EQ (uitest::pixel (image, 0, 0).getAlpha(), 0); // the rounded corner stays clear

    // The separator under the header is the faint white line over the card.
    EXPECT_TRUE (uitest::near (uitest::pixel (image, 105, 44),
                               uitest::composite ({ ThemePalette::overlayBackground, juce::Colour (0x12FFFFFFu) })));

    // The title and the "X" leave ink in the header.
    EXPECT_GT (strongestContrast (image, { 14, 10, 80, 24 }, ThemePalette::overlayBackground), 0.5f);
    EXPECT_GT (strongestContrast (image, palette.getCloseBox(), ThemePalette::overlayBackground), 0.2f);

    // Captions follow the accent; the title and the tiles do not.
    applyTheme (0, 0xFF30C060u);
    const auto recoloured = uitest::render (palette);
    const auto captionArea = palette.getContent().getCaptions()[0].bounds.translated (2, 45);
    const auto tileArea = tiles()[0]->getBounds().translated (2, 45);
    EXPECT_GT (uitest::countDifferentPixels (image.getClippedImage (captionArea),
                                             recoloured.getClippedImage (captionArea)), 10);
    EXPECT_EQ (uitest::countDifferentPixels (image.getClippedImage ({ 0, 0, 210, 45 }),
                                             recoloured.getClippedImage ({ 0, 0, 210, 45 })), 0);
    EXPECT_EQ (uitest::countDifferentPixels (image.getClippedImage (tileArea),
                                             recoloured.getClippedImage (tileArea)), 0);
}

TEST_F (WidgetPaletteTest, tileFillBrightensWithHoverAndPressAndLabelReadsInBothThemes)
{
    auto& tile = *tiles()[0];
    tile.setBounds (0, 0, 79, 46);

    const auto paintTile = [&tile] (bool over, bool down)
    {
        juce::Image image (juce::Image::ARGB, 79, 46, true);
        juce::Graphics g (image);
        tile.paintButton (g, over, down);
        return image;
    };

    const auto base = ThemePalette::controlBackground;
    EXPECT_TRUE (uitest::near (uitest::pixel (paintTile (false, false), 4, 23), base));
    EXPECT_TRUE (uitest::near (uitest::pixel (paintTile (true, false), 4, 23), base.brighter (0.05f)));
    EXPECT_TRUE (uitest::near (uitest::pixel (paintTile (true, true), 4, 23), base.brighter (0.1f)));

    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        applyTheme (mode, LookDefaults::accentColour);
        const auto image = paintTile (false, false);
        // The label must stand out clearly from the tile on either theme.
        EXPECT_GT (strongestContrast (image, { 10, 12, 59, 22 }, ThemePalette::controlBackground), 0.5f);
    }
}
