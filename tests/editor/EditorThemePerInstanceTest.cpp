#include "tests/support/EditorTestHelpers.h"
#include "tests/support/UiTestHelpers.h"
#include "tests/support/WidgetTestHelpers.h"

// Plug-in instances share one process and so one palette; each editor must still paint, and
// keep painting, with its own instance's theme, also in its pop-out windows.
using namespace EditorTest;

namespace
{
    constexpr juce::uint32 darkBar = 0xFF0E0E11, lightBar = 0xFFF4F4F6;
    constexpr juce::uint32 darkApp = 0xFF0B0B0D, lightApp = 0xFFFFFFFF;
    constexpr juce::uint32 redAccent = 0xFFE0402A, blueAccent = 0xFF3366FF;

    struct Expected
    {
        juce::uint32 bar, app, accent;
        ThemeState theme;
    };

    struct EditorThemePerInstanceTest : ::testing::Test
    {
        void SetUp() override
        {
            // No layout carries a look (it would win over the processors'): the factory presets
            // count as seeded, none is the default, and each editor starts from the built-in layout.
            removeLayoutFiles();
            ASSERT_TRUE (writeTextFileSafely (getFactorySeededMarkerFile(), "1"));

            // A's theme comes from its processor when its editor opens; B's later, from a preset.
            dark.themeMode = 0;
            dark.accentColour = redAccent;
            dark.glowEnabled = true;
            dark.glowAmount = 1.0f;
            light.glowEnabled = false;
            light.glowAmount = 0.5f;

            editorA = openEditor (dark);
            editorB = openEditor (light);

            // A held chord lights keys in both, with A's keys glowing in its accent.
            for (auto* p : { &dark, &light })
            {
                p->prepareToPlay (sampleRate, blockSize);
                runBlock (*p, noteOns ({ 60, 64, 67 }));
            }
            editorA->timerCallback();
            editorB->timerCallback();

            // B turns light with a blue accent and the large UI size through a preset's look.
            getPresetFile ("Light").replaceWithText ("<HarmoluxLayout themeMode=\"1\" accentColour=\""
                                                     + juce::String ((juce::int64) blueAccent) + "\" uiSize=\"2\"/>");
            editorB->getCanvas()->applyPresetLook ("Light");
            ASSERT_EQ (light.themeMode, 1);
            ASSERT_FLOAT_EQ (editorB->getUiScale(), 1.1f);
        }

        void TearDown() override
        {
            editorA.reset();
            editorB.reset();
            dark.releaseResources();
            light.releaseResources();
            removeLayoutFiles();
        }

        std::unique_ptr<AudioPluginAudioProcessorEditor> openEditor (AudioPluginAudioProcessor& p)
        {
            getLayoutFile().deleteFile();
            auto e = std::make_unique<AudioPluginAudioProcessorEditor> (p);
            e->setSize (1100, 740);
            return e;
        }

        // Paints the editor as its window would and checks its header, canvas and accent mark,
        // and that the look left in force is the editor's own.
        juce::Image paintAndCheck (AudioPluginAudioProcessorEditor& e, const Expected& expected)
        {
            const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
            const auto header = e.getHeaderArea();
            const auto canvas = e.getCanvas()->getBounds();

            EXPECT_EQ (image.getPixelAt (4, 4).getARGB(), expected.bar);
            EXPECT_EQ (image.getPixelAt (16, header.getCentreY()).getARGB(), expected.accent);
            // The built-in layout leaves the third cell of the top row empty (key badge left, chord name right).
            const auto emptyCellX = canvas.getX() + (int) (canvas.getWidth() * 2.5 / e.getCanvas()->cols);
            EXPECT_EQ (image.getPixelAt (emptyCellX, canvas.getY() + 5).getARGB(), expected.app);
            EXPECT_TRUE (ThemeState::capture() == expected.theme);
            return image;
        }

        juce::Colour popOutBackground (AudioPluginAudioProcessorEditor& e)
        {
            auto& holder = e.getCanvas()->popOuts[0]->getHolder();
            return holder.createComponentSnapshot (holder.getLocalBounds(), true, 1.0f).getPixelAt (2, 2);
        }

        void popOutKeyboard (AudioPluginAudioProcessorEditor& e)
        {
            for (auto* frame : e.getCanvas()->frames)
                if (frame->typeId == "keyboard")
                    e.getCanvas()->popOut (frame);
            ASSERT_EQ (e.getCanvas()->popOuts.size(), 1);
        }

        uitest::LookReset lookReset;
        AudioPluginAudioProcessor dark, light;
        std::unique_ptr<AudioPluginAudioProcessorEditor> editorA, editorB;
        const Expected expectA { darkBar, darkApp, redAccent, { 0, redAccent, true, 1.0f, 1.0f } };
        const Expected expectB { lightBar, lightApp, blueAccent, { 1, blueAccent, false, 0.5f, 1.1f } };
    };
}

TEST_F (EditorThemePerInstanceTest, EachEditorPaintsWithItsOwnThemeWhateverPaintedBefore)
{
    const auto firstA = paintAndCheck (*editorA, expectA);
    const auto firstB = paintAndCheck (*editorB, expectB);
    const auto againA = paintAndCheck (*editorA, expectA);
    const auto againB = paintAndCheck (*editorB, expectB);

    // Every pixel, the keyboard's cached keys and the glow included, comes back the same.
    EXPECT_EQ (uitest::countDifferentPixels (firstA, againA), 0);
    EXPECT_EQ (uitest::countDifferentPixels (firstB, againB), 0);
    EXPECT_GT (uitest::countDifferentPixels (firstA, firstB), 0);
}

// Pop-outs are windows of their own, painted apart from their editor.
TEST_F (EditorThemePerInstanceTest, PopOutWindowsPaintWithTheirEditorsTheme)
{
    popOutKeyboard (*editorA);
    popOutKeyboard (*editorB);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        EXPECT_EQ (popOutBackground (*editorA).getARGB(), darkApp);
        EXPECT_TRUE (ThemeState::capture() == expectA.theme);
        paintAndCheck (*editorB, expectB);
        EXPECT_EQ (popOutBackground (*editorA).getARGB(), darkApp);
        EXPECT_EQ (popOutBackground (*editorB).getARGB(), lightApp);
        EXPECT_TRUE (ThemeState::capture() == expectB.theme);
        paintAndCheck (*editorA, expectA);
    }

    // A popped-out widget keeps its editor's look for its controls and menus.
    EXPECT_EQ (&editorA->getCanvas()->popOuts[0]->getLookAndFeel(), &editorA->getOwnLookAndFeel());
    EXPECT_EQ (&editorB->getCanvas()->popOuts[0]->getLookAndFeel(), &editorB->getOwnLookAndFeel());

    // A window made while another instance's theme is in force still takes its editor's colour.
    editorA->getCanvas()->bringAllBack();
    paintAndCheck (*editorB, expectB);
    popOutKeyboard (*editorA);
    EXPECT_EQ (editorA->getCanvas()->popOuts[0]->getBackgroundColour().getARGB(), darkApp);
}

// Menus, tooltips and the options window are windows apart from their editor, and may paint
// right after the other instance did: each still wears its own editor's theme.
TEST_F (EditorThemePerInstanceTest, MenusTooltipsAndOptionsOfEachEditorWearItsOwnTheme)
{
    struct Side
    {
        AudioPluginAudioProcessorEditor& editor;
        AudioPluginAudioProcessorEditor& other;
        const Expected& expected;
        const Expected& otherExpected;
        juce::uint32 popupBackground, overlayBackground;
    };

    const Side sides[] = {
        { *editorA, *editorB, expectA, expectB, 0xFF161619, 0xFF101014 },
        { *editorB, *editorA, expectB, expectA, 0xFFFFFFFF, 0xFFFFFFFF },
    };

    const auto findMenuWindow = []() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    };

    for (const auto& side : sides)
    {
        SCOPED_TRACE (side.expected.theme.mode == 0 ? "dark editor" : "light editor");
        auto& own = side.editor.getOwnLookAndFeel();
        EXPECT_NE (&own, &side.other.getOwnLookAndFeel());

        // One tooltip window, inside the editor (so it also works in a host's window), in its look.
        auto& tooltips = side.editor.getTooltipWindow();
        EXPECT_EQ (tooltips.getParentComponent(), &side.editor);
        EXPECT_EQ (&tooltips.getLookAndFeel(), &own);
        EXPECT_EQ (uitest::findChild<juce::TooltipWindow> (side.editor, 1), nullptr);

        paintAndCheck (side.other, side.otherExpected);
        {
            juce::Image tip (juce::Image::ARGB, 160, 24, true);
            juce::Graphics g (tip);
            tooltips.getLookAndFeel().drawTooltip (g, "Save layout", 160, 24);
            EXPECT_EQ (tip.getPixelAt (4, 12).getARGB(), side.overlayBackground);
            EXPECT_TRUE (ThemeState::capture() == side.expected.theme);
        }

        // The real layouts menu, opened from the header's button.
        paintAndCheck (side.other, side.otherExpected);
        side.editor.showLayoutsMenu();
        auto* menu = findMenuWindow();
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (&menu->getLookAndFeel(), &own);
        paintAndCheck (side.other, side.otherExpected);
        const auto menuImage = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (menuImage.getPixelAt (3, menuImage.getHeight() / 2).getARGB(), side.popupBackground);
        EXPECT_TRUE (ThemeState::capture() == side.expected.theme);
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // The options window: its panel and tooltips wear the editor's look; it paints in its theme.
        side.editor.openOptionsWindow();
        auto* options = side.editor.getOptionsWindow();
        ASSERT_NE (options, nullptr);
        EXPECT_EQ (&side.editor.getOptionsPanel().getLookAndFeel(), &own);
        EXPECT_EQ (options->getTooltipWindow().getParentComponent(), options);
        EXPECT_EQ (&options->getTooltipWindow().getLookAndFeel(), &own);
        paintAndCheck (side.other, side.otherExpected);
        options->createComponentSnapshot (options->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (ThemeState::capture() == side.expected.theme);
        side.editor.closeOptionsWindow();
    }
}
