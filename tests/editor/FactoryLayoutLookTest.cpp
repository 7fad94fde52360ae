// Every factory layout as the editor shows it at the layout's own size, in the dark and in the
// light theme, with a chord held: the lit labels stand out from what they are drawn on, the
// status bar and the widgets lie whole inside the window, no wide empty band is left under the
// widgets, and the window fits a 1600 x 1000 screen.
#include "layouts/FactoryLayouts.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/StatusBarChecks.h"
#include "tests/support/WidgetPaintChecks.h"
#include "ui/LabelContrast.h"
#include "ui/LookDefaults.h"
#include "widgets/theory/CircleOfFifthsGeometry.h"
#include "widgets/theory/CircleOfFifthsWidget.h"
#include "widgets/theory/KeyBadgeWidget.h"
#include "widgets/theory/KeyboardWidget.h"
#include "widgets/theory/NotePillsWidget.h"

#include <gtest/gtest.h>

namespace
{
    using Editor = AudioPluginAudioProcessorEditor;

    constexpr int screenWidth = 1600, screenHeight = 1000;
    // What a window's title bar and frame add to the editor's height (34 px on the X servers here).
    constexpr int windowDecorationHeight = 40;
    // Under the lowest widget more than this reads as a hole in the layout.
    constexpr int largestEmptyBand = 60;

    void saveArtifact (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File (HARMOLUX_BINARY_DIR).getChildFile ("test-artifacts").getChildFile ("factory-layouts");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The strongest contrast between a colour and any pixel of an image's area: where a label's
    // strokes lie, this is the contrast of the label itself.
    double strongestContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour against)
    {
        double best = 1.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, LabelContrast::contrastRatio (image.getPixelAt (x, y), against));
        return best;
    }

    // Each lit node of a circle of fifths: its label's colour stands out from its disc, the disc
    // shows the fill the chart says it has, the label drawn there does stand out, and the node's
    // edge shows on the canvas.
    void expectReadableNodes (Editor& editor, const juce::Image& image, CircleOfFifthsChart& chart, const juce::String& where)
    {
        const auto geo = CircleOfFifths::getGeometry ((float) chart.getWidth(), (float) chart.getHeight());
        ASSERT_TRUE (geo.drawable) << where;

        int lit = 0;
        for (int position = 0; position < CircleOfFifths::positionCount; ++position)
        {
            if (! chart.isPlayed (position))
                continue;

            ++lit;
            const auto label = juce::String (CircleOfFifths::circleOfFifthsLabels[(size_t) position]);
            const auto rho = chart.getNodeRadius (position, geo.nodeRadius, geo.enlargedRadius);
            const auto node = editor.getLocalArea (&chart, geo.nodeBounds (position, rho));
            const auto colours = chart.getNodeColours (position);

            EXPECT_GE (LabelContrast::contrastRatio (colours.fill, colours.label), LabelContrast::minimumRatio)
                << where << " node " << label << (chart.isStrong (position) ? " (strong)" : "");

            const auto centre = node.getCentre();
            const auto fillPixel = image.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y - 0.75f * rho));
            EXPECT_TRUE (uitest::near (fillPixel, colours.fill, 8))
                << where << " node " << label << ": disc " << fillPixel.toDisplayString (true).toStdString()
                << ", expected " << colours.fill.toDisplayString (true).toStdString();

            const auto labelBox = juce::Rectangle<float> (0.9f * rho, 0.7f * rho).withCentre (centre).toNearestInt();
            EXPECT_GE (strongestContrast (image, labelBox, fillPixel), LabelContrast::minimumRatio)
                << where << " node " << label << (chart.isStrong (position) ? " (strong)" : "");

            // The lit node keeps an edge against the canvas around it.
            const auto edge = juce::Rectangle<float> (3.0f, 5.0f).withCentre ({ centre.x, centre.y - rho }).toNearestInt();
            EXPECT_GE (strongestContrast (image, edge, ThemePalette::appBackground), LabelContrast::minimumGraphicRatio)
                << where << " node " << label << ": no edge against the canvas";
        }

        EXPECT_EQ (lit, 3) << where << ": the held C major chord lights three nodes";
    }

    // Each lit pill of a note-pills row: its label's colour, and the label drawn, stand out from the
    // pill's fill.
    void expectReadablePills (Editor& editor, const juce::Image& image, NotePillRow& row, const juce::String& where)
    {
        int lit = 0;
        for (int i = 0; i < row.getNumPills(); ++i)
        {
            auto* pill = row.getPill (i);
            if (pill == nullptr || ! pill->isHighlighted())
                continue;

            ++lit;
            const auto area = editor.getLocalArea (pill, pill->getLocalBounds());
            const auto fillPixel = image.getPixelAt (area.getX() + 3, area.getY() + 3);
            EXPECT_GE (LabelContrast::contrastRatio (fillPixel, pill->getLabelColour()), LabelContrast::minimumRatio)
                << where << " pill " << pill->getLabel();
            EXPECT_GE (strongestContrast (image, area.reduced (3), fillPixel), LabelContrast::minimumRatio)
                << where << " pill " << pill->getLabel();
        }

        EXPECT_GT (lit, 0) << where << ": no lit pill";
    }

    // The status bar runs along the editor's bottom edge, and what it shows lies whole inside it.
    void expectStatusBarWhole (Editor& editor, const juce::String& where)
    {
        auto& bar = editor.getStatusBar();
        EXPECT_TRUE (editor.getLocalBounds().contains (bar.getBounds())) << where << ": status bar " << bar.getBounds().toString();
        EXPECT_EQ (bar.getRight(), editor.getWidth()) << where;
        EXPECT_EQ (bar.getBottom(), editor.getHeight()) << where;
        EXPECT_GE (StatusBarChecks::shownItems (bar).size(), 3u) << where << ": the status bar shows next to nothing";
        EXPECT_EQ (StatusBarChecks::findCutOrOverlap (bar), "") << where;
    }

    // The widgets lie whole on the canvas, and together they reach down to its bottom.
    void expectWidgetsFillTheCanvas (Editor& editor, const juce::String& where)
    {
        auto& canvas = *editor.getCanvas();
        EXPECT_TRUE (editor.getLocalBounds().contains (canvas.getBounds())) << where;
        ASSERT_FALSE (canvas.frames.isEmpty()) << where;

        int lowest = 0;
        for (auto* frame : canvas.frames)
        {
            EXPECT_TRUE (canvas.getLocalBounds().expanded (1).contains (frame->getBounds()))
                << where << ": " << frame->typeId << " " << frame->getBounds().toString() << " on a canvas of "
                << canvas.getLocalBounds().toString();
            lowest = juce::jmax (lowest, frame->getBottom());
        }

        EXPECT_LE (canvas.getHeight() - lowest, largestEmptyBand)
            << where << ": " << canvas.getHeight() - lowest << " px empty under the lowest widget";
    }
}

class FactoryLayoutLookTest : public EditorTest::EditorFixture
{
};

TEST_F (FactoryLayoutLookTest, EveryFactoryLayoutIsReadableAndWholeInBothThemes)
{
    for (const auto& layout : getFactoryLayouts())
    {
        const auto document = juce::parseXML (layout.text);
        ASSERT_NE (document, nullptr) << layout.name;
        const auto width = document->getIntAttribute ("width"), height = document->getIntAttribute ("height");

        EXPECT_LE (width, screenWidth) << layout.name;
        EXPECT_LE (height + windowDecorationHeight, screenHeight) << layout.name;

        for (const auto& theme : WidgetTest::bothThemes)
        {
            const auto where = layout.name + " (" + theme.name + ")";
            EditorTest::removeLayoutFiles();

            auto editor = std::make_unique<Editor> (processor);
            editor->getCanvas()->loadPreset (layout.name);
            ASSERT_EQ (editor->getBounds().toString(), juce::Rectangle<int> (0, 0, width, height).toString()) << where;

            editor->getOptionsPanel().onThemeModeChanged (theme.mode);

            EditorTest::runBlock (processor, EditorTest::noteOns ({ 60, 64, 67 }));
            editor->timerCallback();

            expectStatusBarWhole (*editor, where);
            expectWidgetsFillTheCanvas (*editor, where);

            // A lit node is drawn strong, or, with the root singled out, the other chord notes
            // are drawn in a lighter fill: both kinds of label are looked at.
            for (const auto highlightRoot : { false, true })
            {
                for (auto* frame : editor->getCanvas()->frames)
                    if (auto* cof = dynamic_cast<CircleOfFifthsWidget*> (frame->getWidget()))
                        cof->getChart().setHighlightRoot (highlightRoot);

                const auto image = uitest::render (*editor);
                const auto shown = where + (highlightRoot ? ", root singled out" : "");
                saveArtifact (image, layout.name.replaceCharacter (' ', '-') + "-" + theme.name + (highlightRoot ? "-root" : ""));

                for (auto* frame : editor->getCanvas()->frames)
                {
                    if (auto* cof = dynamic_cast<CircleOfFifthsWidget*> (frame->getWidget()))
                        expectReadableNodes (*editor, image, cof->getChart(), shown);
                    else if (auto* pills = dynamic_cast<NotePillsWidget*> (frame->getWidget()))
                        expectReadablePills (*editor, image, pills->getRow(), shown);
                }
            }

            juce::MidiBuffer release;
            for (const auto note : { 60, 64, 67 })
                release.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            EditorTest::runBlock (processor, release);
        }
    }
}

// What the accent marks on the light bars and keys: with the Mobile Layout's white accent and with
// the default one, in both themes, with a chord held and sustain on, the header's mark, the record
// and sustain dots, the lit keys and the key badge's text each stand out from what lies under them.
TEST_F (FactoryLayoutLookTest, AccentMarksStandOutFromWhatTheyAreDrawnOn)
{
    struct AccentCase
    {
        const char* name;
        juce::uint32 argb;
    };

    const AccentCase accents[] { { "white", 0xFFFFFFFFu }, { "default", LookDefaults::accentColour } };
    const auto markRatio = LabelContrast::minimumGraphicRatio;

    for (const auto& accent : accents)
    {
        for (const auto& theme : WidgetTest::bothThemes)
        {
            const auto where = juce::String (accent.name) + " accent, " + theme.name;
            EditorTest::removeLayoutFiles();

            auto editor = std::make_unique<Editor> (processor);
            editor->getCanvas()->loadPreset ("Mobile Layout");
            editor->getOptionsPanel().onThemeModeChanged (theme.mode);
            editor->getOptionsPanel().onAccentColourChanged (accent.argb);
            ASSERT_EQ (getThemeMode(), theme.mode) << where;
            ASSERT_EQ (ThemePalette::accent.getARGB(), accent.argb) << where;
            // No factory layout holds a key badge: one goes on top, over the layout's first cells.
            ASSERT_NE (editor->getCanvas()->addWidget ("keyBadge", 0, 0, 2, 1, {}), nullptr) << where;

            EditorTest::runBlock (processor, EditorTest::noteOns ({ 60, 64, 67 }));
            editor->timerCallback();
            auto& bar = editor->getStatusBar();
            bar.setSustainState (true);

            const auto image = uitest::render (*editor);
            saveArtifact (image, juce::String ("accent-marks-") + accent.name + "-" + theme.name);
            const auto at = [&image] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

            // The header's mark, against the bar beside it.
            const auto header = editor->getHeaderArea();
            const auto markCentre = juce::Point<int> (header.getX() + 16, header.getY() + header.getHeight() / 2);
            EXPECT_GE (LabelContrast::contrastRatio (at (markCentre), at (markCentre.translated (-10, 0))), markRatio)
                << where << ": header mark";

            // The record dot, against the box it sits in.
            auto& record = bar.getRecordControl();
            const auto dotCentre = editor->getLocalPoint (&record, juce::Point<int> (15, record.getHeight() / 2));
            EXPECT_GE (LabelContrast::contrastRatio (at (dotCentre), at (dotCentre.translated (-9, 0))), markRatio)
                << where << ": record dot";

            // The sustain dot, on the button's field and on the bar (the lit button has no fill).
            const auto dot = bar.getSustainButton().getDotColour();
            EXPECT_GE (LabelContrast::contrastRatio (dot, ThemePalette::fieldBackground), markRatio) << where << ": sustain dot";
            EXPECT_GE (LabelContrast::contrastRatio (dot, ThemePalette::barBackground), markRatio) << where << ": sustain dot";

            int keyboards = 0, badges = 0;
            for (auto* frame : editor->getCanvas()->frames)
            {
                if (auto* keyboardWidget = dynamic_cast<KeyboardWidget*> (frame->getWidget()))
                {
                    ++keyboards;
                    auto& keys = keyboardWidget->getKeyboard();
                    ASSERT_TRUE (keys.isNoteLit (60) && ! keys.isNoteLit (57)) << where;
                    ASSERT_TRUE (keys.getRangeStart() <= 57 && keys.getRangeEnd() >= 72) << where;

                    // Every look of the keys: lit keys of the chord against unlit ones, low on
                    // the key where no black key covers it; the black keys through their
                    // overlay on the face.
                    for (const auto& look : getKeyboardLooks())
                    {
                        keys.setLook (look);
                        const auto keysImage = uitest::render (*editor);
                        const auto shown = where + ", " + look.name;
                        if (look.name == getKeyboardLooks().front().name)
                            saveArtifact (keysImage, juce::String ("accent-keys-") + accent.name + "-" + theme.name);

                        struct KeyPair { int lit, unlit; };
                        // The unlit keys lie away from the lit ones, out of reach of their glow.
                        for (const auto& pair : { KeyPair { 60, 57 }, KeyPair { 64, 72 } })
                        {
                            const auto point = [&] (int note)
                            {
                                const auto r = keys.getRectangleForKey (note);
                                return editor->getLocalPoint (&keys, juce::Point<float> (r.getCentreX(), r.getY() + 0.85f * r.getHeight()))
                                    .roundToInt();
                            };
                            const auto lit = point (pair.lit), unlit = point (pair.unlit);
                            EXPECT_GE (LabelContrast::contrastRatio (keysImage.getPixelAt (lit.x, lit.y), keysImage.getPixelAt (unlit.x, unlit.y)),
                                       markRatio) << shown << ": lit key " << pair.lit;
                        }

                        for (const auto black : { false, true })
                        {
                            const juce::Colour face (black ? look.blackTop : look.whiteTop);
                            EXPECT_GE (LabelContrast::contrastRatio (face, face.overlaidWith (keys.getLitOverlay (black))), markRatio)
                                << shown << (black ? ": lit black key" : ": lit white key");
                        }
                    }
                }
                else if (auto* badgeWidget = dynamic_cast<KeyBadgeWidget*> (frame->getWidget()))
                {
                    ++badges;
                    auto& badge = badgeWidget->getBadge();
                    EXPECT_GE (LabelContrast::contrastRatio (KeyBadge::getTextColour(), KeyBadge::getTintColour()),
                               LabelContrast::minimumRatio) << where << ": key badge text";

                    // The text as drawn, against the badge's own fill.
                    const auto area = editor->getLocalArea (&badge, badge.getLayout().value);
                    const auto fill = at (editor->getLocalPoint (&badge, juce::Point<int> (2, badge.getHeight() / 2)));
                    EXPECT_GE (strongestContrast (image, area, fill), LabelContrast::minimumRatio) << where << ": key badge text";
                }
            }
            EXPECT_GT (keyboards, 0) << where;
            EXPECT_GT (badges, 0) << where;

            juce::MidiBuffer release;
            for (const auto note : { 60, 64, 67 })
                release.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            EditorTest::runBlock (processor, release);
        }
    }
}

// In the standalone, picking a factory layout gives the window exactly the layout's editor size
// (its frame added around it, not taken off it) and keeps the whole window on the screen, from
// wherever the last one left it. The size read back for layout.xml is the layout's own again.
TEST_F (FactoryLayoutLookTest, PickedInTheStandaloneEachLayoutGetsItsSizeOnTheScreen)
{
    auto standalone = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto window = std::make_unique<juce::DocumentWindow> ("Harmolux", juce::Colours::black,
                                                          juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton);
    window->setUsingNativeTitleBar (false);
    window->setResizable (true, false);
    auto editor = std::make_unique<Editor> (*standalone);
    window->setContentNonOwned (editor.get(), true);
    ASSERT_GT (window->getWidth(), editor->getWidth()) << "the window has a frame on its sides";

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    window->setTopLeftPosition (area.getCentre() - juce::Point<int> (window->getWidth() / 2, window->getHeight() / 2));

    for (const auto& layout : getFactoryLayouts())
    {
        const auto document = juce::parseXML (layout.text);
        ASSERT_NE (document, nullptr) << layout.name;
        const juce::Rectangle<int> size (document->getIntAttribute ("width"), document->getIntAttribute ("height"));

        editor->getCanvas()->loadPreset (layout.name);

        EXPECT_EQ (editor->getLocalBounds().toString(), size.toString()) << layout.name;
        const auto written = editor->getCanvas()->createLayoutXml (true);
        EXPECT_EQ (written->getIntAttribute ("width"), size.getWidth()) << layout.name;
        EXPECT_EQ (written->getIntAttribute ("height"), size.getHeight()) << layout.name;

        if (window->getWidth() <= area.getWidth() && window->getHeight() <= area.getHeight())
        {
            EXPECT_TRUE (area.contains (window->getBounds()))
                << layout.name << ": window " << window->getBounds().toString() << " on " << area.toString();
        }
    }

    window->clearContentComponent();
    editor.reset();
    window.reset();
}
