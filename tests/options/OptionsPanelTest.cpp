// The options panel on its own: its frame (sidebar, bottom row, pages), what setters show
// without telling anyone, and what each page's controls report.
#include "options/OptionsPanel.h"
#include "options/OptionsTexts.h"

#include "engine/metronome/MetronomeSettings.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/FakeMidiInputDevices.h"
#include "tests/support/UiTestHelpers.h"
#include "widgets/rhythm/MetronomeBar.h"

#include <gtest/gtest.h>

namespace
{
    // Every callback of the panel, counted; the last argument of a few is kept.
    struct CallbackLog
    {
        int calls = 0;
        juce::StringArray names;
        std::vector<juce::uint32> lastSaved;
        juce::String lastText;
        int lastInt = -999;
        bool lastBool = false;
        float lastFloat = -1.0f;

        void note (const char* name) { ++calls; names.add (name); }

        void attach (OptionsPanel& p)
        {
            p.onThemeModeChanged = [this] (int v) { note ("mode"); lastInt = v; };
            p.onAccentColourChanged = [this] (juce::uint32 v) { note ("accent"); lastInt = (int) v; };
            p.onCanvasBgColourChanged = [this] (juce::uint32 v) { note ("backdrop"); lastInt = (int) v; };
            p.onCanvasBgImageChanged = [this] (const juce::String& v) { note ("picture"); lastText = v; };
            p.onCanvasBgFitChanged = [this] (int v) { note ("fit"); lastInt = v; };
            p.onCanvasBgDimChanged = [this] (float v) { note ("dim"); lastFloat = v; };
            p.onSavedAccentsChanged = [this] (const std::vector<juce::uint32>& v) { note ("saved"); lastSaved = v; };
            p.onGlowEnabledChanged = [this] (bool v) { note ("glow"); lastBool = v; };
            p.onGlowAmountChanged = [this] (float v) { note ("amount"); lastFloat = v; };
            p.onVizColorMapChanged = [this] (int v) { note ("map"); lastInt = v; };
            p.onGlobalFontChanged = [this] (const juce::String& v) { note ("font"); lastText = v; };
            p.onHardwareMidiOutChanged = [this] (const juce::String& v) { note ("midiOut"); lastText = v; };
            p.onSourceEnabledChanged = [this] (int id, bool v) { note ("source"); lastInt = id; lastBool = v; };
            p.onSourceGainChanged = [this] (int id, float v) { note ("gain"); lastInt = id; lastFloat = v; };
            p.onInputDeviceChanged = [this] (const juce::String& v) { note ("input"); lastText = v; };
            p.onInputMonoChanged = [this] (bool v) { note ("mono"); lastBool = v; };
            p.onMidiInputEnabledChanged = [this] (const juce::String& id, bool v) { note ("midiInput"); lastText = id; lastBool = v; };
            p.onSustainEnabledChanged = [this] (bool v) { note ("sustain"); lastBool = v; };
            p.onStatusBarVisibleChanged = [this] (bool v) { note ("bar"); lastBool = v; };
            p.onStatusBarItemChanged = [this] (int i, bool v) { note ("item"); lastInt = i; lastBool = v; };
            p.onNoteFontChanged = [this] (const juce::String& v) { note ("noteFont"); lastText = v; };
            p.onUiSizeChanged = [this] (int v) { note ("uiSize"); lastInt = v; };
            p.onCanvasGutterChanged = [this] (int v) { note ("gutter"); lastInt = v; };
            p.onRecordClicked = [this] { note ("record"); };
            p.onGrabClip = [this] { note ("grab"); return juce::File(); };
            p.onClipSaved = [this] (juce::File) { note ("clipSaved"); };
            p.onRecClipSecondsChanged = [this] (int v) { note ("clipSeconds"); lastInt = v; };
            p.onRecBitDepthChanged = [this] (int v) { note ("bits"); lastInt = v; };
            p.onCopyRecordingToClipboardChanged = [this] (bool v) { note ("copy"); lastBool = v; };
            p.onChooseRecordingsFolder = [this] { note ("chooseFolder"); };
            p.onRevealRecordingsFolder = [this] { note ("revealFolder"); };
            p.onRecordVideoClicked = [this] { note ("recordVideo"); };
            p.onVideoResChanged = [this] (int v) { note ("res"); lastInt = v; };
            p.onVideoFpsChanged = [this] (int v) { note ("fps"); lastInt = v; };
            p.onVideoFormatChanged = [this] (int v) { note ("format"); lastInt = v; };
            p.onVideoMaxSizeChanged = [this] (int v) { note ("maxSize"); lastInt = v; };
            p.onVideoTargetSecondsChanged = [this] (int v) { note ("target"); lastInt = v; };
            p.onChooseVideoFolder = [this] { note ("chooseVideoFolder"); };
            p.onRevealVideoFolder = [this] { note ("revealVideoFolder"); };
            p.onCaptureSyncMsChanged = [this] (int v) { note ("sync"); lastInt = v; };
            p.onCheckForUpdates = [this] { note ("update"); };
            p.onClose = [this] { note ("close"); };
        }
    };

    class OptionsPanelTest : public uitest::ThemedTest<>
    {
    protected:
        void SetUp() override
        {
            uitest::ThemedTest<>::SetUp();
            panel = std::make_unique<OptionsPanel>();
            log.attach (*panel);
            panel->setSize (820, 640);
        }

        void showPage (int page)
        {
            const auto items = panel->getSidebarItems();
            for (const auto& item : items)
                if (! item.isGroupHeader && item.page == page)
                    panel->mouseDown (makeMouseEvent (*panel, item.bounds.getCentre().toFloat(), leftButton));
            ASSERT_EQ (panel->currentPage, page);
        }

        const OptionsSection* findSection (const juce::String& caption) const
        {
            for (const auto& s : panel->sections)
                if (s.caption == caption)
                    return &s;
            return nullptr;
        }

        juce::StringArray captions() const
        {
            juce::StringArray result;
            for (const auto& s : panel->sections)
                result.add (s.caption);
            return result;
        }

        std::unique_ptr<OptionsPanel> panel;
        CallbackLog log;
    };
}

TEST_F (OptionsPanelTest, SettersShowValuesWithoutReportingThem)
{
    MetronomeSettings record;
    const std::array<bool, 6> items { true, false, true, false, true, false };

    panel->setSavedAccents ({ 0xFF102030u });
    panel->setTheme (1, 0xFF5B8CFFu);
    panel->setTheme (0, 0xFF102030u);
    panel->setCanvasBgColour (0xFF0E1B2Eu);
    panel->setCanvasBackdrop ("/tmp/x.png", 2, 0.4f);
    panel->setVizColorMap (3);
    panel->setGlow (false, 0.5f);
    panel->setGlobalFont ("no such family");
    panel->setNoteFont ({});
    panel->setUiSize (2);
    panel->setCanvasGutter (12);
    panel->setStatusBar (false, items);
    panel->setDeviceManager (nullptr);
    panel->setMidiOutputs ({ "Synth" }, { "id-synth" }, "id-synth");
    panel->setSustainEnabled (true);
    panel->setInputDevices ({ "Mic" }, "Mic");
    panel->setInputMono (false);
    panel->setSources ({ { "App audio (synth)", 0, true, true, 0.5f } });
    panel->setMetronomeSettings (&record, true);
    panel->setAudioRecording (true);
    panel->setClipSettings (30, 16, "/tmp");
    panel->setCopyRecordingToClipboard (true);
    panel->setLastClipFile ({});
    panel->setCaptureSyncMs (40);
    panel->setVideoAvailable (true);
    panel->setVideoRecording (true);
    panel->setVideoSettings (2, 30, 1, "/tmp/v");
    panel->setVideoSizeLimit (25, 30);
    panel->setVideoStatus ("Stopped at the 25 MB size limit", false);
    panel->setLastVideoFile ({});
    panel->setUpdateState (true, true);
    panel->resetUpdateButton();
    panel->resized();

    EXPECT_EQ (log.calls, 0) << log.names.joinIntoString (", ");

    // What they show.
    EXPECT_EQ (panel->modeSegments.getSelectedIndex(), 0);
    EXPECT_EQ (panel->selectedBackdrop, 4);
    EXPECT_EQ (panel->fitSegments.getSelectedIndex(), 2);
    EXPECT_EQ (panel->colorMapCombo.getSelectedId(), 5);
    EXPECT_EQ (panel->glowSegments.getSelectedIndex(), 0);
    EXPECT_EQ (panel->interfaceFontCombo.getSelectedId(), 1);
    EXPECT_EQ (panel->uiSizeSegments.getSelectedIndex(), 2);
    EXPECT_EQ (panel->gutterValueLabel.getText(), "12px");
    EXPECT_FALSE (panel->statusItemSwitches[0].isEnabled());
    EXPECT_EQ (panel->midiOutCombo.getText(), "Synth");
    EXPECT_EQ (panel->sustainSegments.getSelectedIndex(), 1);
    EXPECT_EQ (panel->resolutionCombo.getSelectedId(), 3);
    EXPECT_EQ (panel->fpsCombo.getSelectedId(), 2);
    EXPECT_EQ (panel->maxSizeCombo.getSelectedId(), 25);
    EXPECT_EQ (panel->captureSyncValue.getText(), "40 ms");
    EXPECT_EQ (panel->recordButton.getButtonText(), "Stop");
    EXPECT_EQ (panel->recordVideoButton.getButtonText(), "Stop video");
    EXPECT_EQ (panel->checkUpdatesButton.getButtonText(), "Update available");
}

TEST_F (OptionsPanelTest, SetterClampsAndFallsBackToTheFirstItem)
{
    struct Case { int mode, fit; float dim; int uiSize, res; };
    const Case cases[] = { { -3, -1, -2.0f, -1, -5 }, { 9, 17, 3.0f, 5, 9 } };

    for (const auto& c : cases)
    {
        panel->setTheme (c.mode, 0xFFFF5B5Bu);
        panel->setCanvasBackdrop ("p", c.fit, c.dim);
        panel->setUiSize (c.uiSize);
        panel->setVideoSettings (c.res, 0, 7, {});
        const auto high = c.mode > 0;
        EXPECT_EQ (panel->modeSegments.getSelectedIndex(), high ? 1 : 0);
        EXPECT_EQ (panel->fitSegments.getSelectedIndex(), high ? 3 : 0);
        EXPECT_FLOAT_EQ ((float) panel->dimSlider.getValue(), high ? 0.8f : 0.0f);
        EXPECT_EQ (panel->uiSizeSegments.getSelectedIndex(), high ? 2 : 0);
        EXPECT_EQ (panel->resolutionCombo.getSelectedId(), high ? 3 : 1);
        EXPECT_EQ (panel->fpsCombo.getSelectedId(), 1);
        EXPECT_EQ (panel->videoFormatCombo.getSelectedId(), 1);
    }

    // A stored size or length that is not a choice shows "Off" and "1 minute".
    panel->setVideoSizeLimit (7, 45);
    EXPECT_EQ (panel->maxSizeCombo.getSelectedId(), 1);
    EXPECT_EQ (panel->targetCombo.getSelectedId(), 60);
    panel->setVideoSizeLimit (-5, 0);
    EXPECT_EQ (panel->maxSizeCombo.getSelectedId(), 1);
    EXPECT_EQ (panel->targetCombo.getSelectedId(), 60);
    EXPECT_EQ (log.calls, 0);
}

TEST_F (OptionsPanelTest, StartsOnDevicesAndSidebarClicksChangePageAndScrollToTop)
{
    EXPECT_EQ (panel->currentPage, optionsPageDevices);
    EXPECT_EQ (panel->pageTitle, "Devices");

    showPage (optionsPageRecording);
    panel->setVideoAvailable (true);
    ASSERT_GT (panel->content.getHeight(), panel->viewport.getHeight());
    panel->viewport.setViewPosition (0, 120);

    // Clicking the current page changes nothing, not even the scroll position.
    showPage (optionsPageRecording);
    EXPECT_EQ (panel->viewport.getViewPositionY(), 120);

    showPage (optionsPageTheme);
    EXPECT_EQ (panel->viewport.getViewPositionY(), 0);
    EXPECT_EQ (panel->pageTitle, "Theme");
    EXPECT_EQ (panel->pageSubtitle, "How Harmolux looks on stage and screen.");
    EXPECT_TRUE (panel->modeSegments.isVisible());
    EXPECT_FALSE (panel->recordButton.isVisible());
    EXPECT_EQ (log.calls, 0);
}

TEST_F (OptionsPanelTest, ContentIsNeverNarrowerThan320NorShorterThanTheViewport)
{
    struct Case { int width, viewportWidth, contentWidth; };
    const Case cases[] = { { 820, 634, 622 }, { 400, 214, 320 }, { 150, 0, 320 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        panel->setSize (c.width, 640);
        EXPECT_EQ (panel->viewport.getWidth(), c.viewportWidth);
        EXPECT_EQ (panel->viewport.getHeight(), 640 - 58);
        EXPECT_EQ (panel->content.getWidth(), c.contentWidth);
        EXPECT_GE (panel->content.getHeight(), panel->viewport.getHeight());
    }
}

TEST_F (OptionsPanelTest, UpdateButtonFollowsTheCheckAndItsResult)
{
    // Hidden until the first update state; "Reveal log" then stands alone.
    EXPECT_FALSE (panel->checkUpdatesButton.isVisible());
    EXPECT_EQ (panel->revealLogButton.getBounds(), juce::Rectangle<int> (148, 594, 108, 34));

    panel->setUpdateState (true, false);
    EXPECT_TRUE (panel->checkUpdatesButton.isVisible());
    EXPECT_EQ (panel->checkUpdatesButton.getButtonText(), "Check for updates");
    EXPECT_EQ (panel->checkUpdatesButton.getStyle(), buttonStyleSecondary);
    EXPECT_EQ (panel->revealLogButton.getX(), 148 + 168 + 8);

    panel->checkUpdatesButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (log.names, juce::StringArray { "update" });
    EXPECT_FALSE (panel->checkUpdatesButton.isEnabled());
    EXPECT_EQ (panel->checkUpdatesButton.getButtonText(), "Checking...");

    panel->resetUpdateButton();
    EXPECT_TRUE (panel->checkUpdatesButton.isEnabled());
    EXPECT_EQ (panel->checkUpdatesButton.getButtonText(), "Check for updates");

    panel->setUpdateState (true, true);
    EXPECT_EQ (panel->checkUpdatesButton.getStyle(), buttonStylePrimary);
    panel->checkUpdatesButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    panel->resetUpdateButton();
    EXPECT_EQ (panel->checkUpdatesButton.getButtonText(), "Update available");

    panel->setUpdateState (false, false);
    EXPECT_FALSE (panel->checkUpdatesButton.isVisible());
}

TEST_F (OptionsPanelTest, EveryColourMapChoiceIsReportedPerWidgetAsMinusOne)
{
    struct Case { int id; int reported; };
    for (const auto& c : { Case { 3, 1 }, Case { 1, -1 }, Case { 6, 4 }, Case { 2, 0 }, Case { 1, -1 } })
    {
        panel->colorMapCombo.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (log.lastInt, c.reported) << "item " << c.id;
    }
    EXPECT_EQ (log.calls, 5);
}

TEST_F (OptionsPanelTest, CancelAndDoneBothOnlyClose)
{
    for (auto* button : { &panel->cancelButton, &panel->doneButton })
        button->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (log.names, (juce::StringArray { "close", "close" }));
}

TEST_F (OptionsPanelTest, LabelsTakeTheNewPaletteAtOnce)
{
    applyTheme (1, 0xFF5B8CFFu);
    panel->sendLookAndFeelChange();

    for (auto* label : { &panel->modeLabel, &panel->midiOutLabel, &panel->soundLabel, &panel->statusItemLabels[3] })
        EXPECT_EQ (label->findColour (juce::Label::textColourId), ThemePalette::textSecondary);
    EXPECT_EQ (panel->layoutHint.findColour (juce::Label::textColourId), ThemePalette::textMuted);
    EXPECT_EQ (panel->pasteHint.findColour (juce::Label::textColourId), ThemePalette::textFaint);
    EXPECT_EQ (panel->playClickLabel.findColour (juce::Label::textColourId), ThemePalette::text);
    EXPECT_EQ (panel->sourceList.findColour (juce::ListBox::backgroundColourId), ThemePalette::background);

    // The page background follows too.
    showPage (optionsPageFont);
    const auto image = uitest::render (*panel);
    EXPECT_EQ (image.getPixelAt (400, 10), ThemePalette::appBackground);
    EXPECT_EQ (image.getPixelAt (20, 500), ThemePalette::background);
}

//==============================================================================
TEST_F (OptionsPanelTest, ThemePageRowsComeAndGoWithTheirConditions)
{
    showPage (optionsPageTheme);
    ASSERT_EQ (captions(), (juce::StringArray { "Appearance", "Visualizer" }));
    const auto appearance = findSection ("Appearance")->bounds.getHeight();
    const auto visualizer = findSection ("Visualizer")->bounds.getHeight();
    EXPECT_FALSE (panel->savedLabel.isVisible());
    EXPECT_FALSE (panel->fitSegments.isVisible());
    EXPECT_FALSE (panel->removeBackdropButton.isVisible());
    ASSERT_TRUE (panel->amountSlider.isVisible());

    // A custom accent is saved at once, with one report of the new list.
    panel->setTheme (0, 0xFF123456u);
    EXPECT_EQ (log.names, juce::StringArray { "saved" });
    EXPECT_EQ (log.lastSaved, std::vector<juce::uint32> { 0xFF123456u });
    EXPECT_TRUE (panel->savedLabel.isVisible());
    ASSERT_EQ (panel->savedAccentRects.size(), 1u);
    EXPECT_EQ (findSection ("Appearance")->bounds.getHeight(), appearance + 42);

    // A picture brings Remove, Fit and Dim.
    panel->setCanvasBackdrop ("/tmp/p.png", 0, 0.2f);
    EXPECT_TRUE (panel->fitSegments.isVisible());
    EXPECT_TRUE (panel->dimSlider.isVisible());
    EXPECT_TRUE (panel->removeBackdropButton.isVisible());
    EXPECT_EQ (findSection ("Appearance")->bounds.getHeight(), appearance + 42 + 2 * 46);

    panel->removeBackdropButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (log.names.joinIntoString (","), "saved,picture");
    EXPECT_TRUE (log.lastText.isEmpty());
    EXPECT_FALSE (panel->fitSegments.isVisible());

    // Glow Off takes the Amount row out of the Visualizer card; On brings it back.
    panel->glowSegments.setSelectedIndex (0, true);
    EXPECT_FALSE (panel->amountSlider.isVisible());
    EXPECT_EQ (findSection ("Visualizer")->bounds.getHeight(), visualizer - 46);
    panel->glowSegments.setSelectedIndex (1, true);
    EXPECT_TRUE (log.lastBool);
    EXPECT_TRUE (panel->amountSlider.isVisible());
    EXPECT_TRUE (findSection ("Visualizer")->bounds.contains (panel->amountSlider.getBounds()));
}

TEST_F (OptionsPanelTest, ThemePageSwatchGridsAtTwoWidths)
{
    struct Case { int panelWidth, accentRow, backdropRow; };
    const Case cases[] = { { 820, 42, 42 }, { 400, 110, 76 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.panelWidth);
        panel->setSize (c.panelWidth, 640);
        showPage (optionsPageTheme);

        ASSERT_EQ (panel->accentPresetRects.size(), 9u);
        EXPECT_EQ (panel->addAccentRect, panel->accentPresetRects[8]);
        EXPECT_EQ (panel->backdropRects.size(), 8u);
        const auto accentTop = panel->accentPresetRects[0].getY() - 8;
        const auto backdropTop = panel->backdropRects[0].getY() - 8;
        // Accent row, the 18 px hint, then the backdrop row.
        EXPECT_EQ (backdropTop - accentTop, c.accentRow + 18);
        EXPECT_EQ (panel->pictureLabel.getY() - 13 - backdropTop, c.backdropRow);
    }
}

TEST_F (OptionsPanelTest, SwatchPressesReportTheirColours)
{
    showPage (optionsPageTheme);
    panel->setSavedAccents ({ 0xFF010203u });
    auto press = [this] (juce::Rectangle<int> cell, juce::ModifierKeys mods)
    {
        panel->content.mouseDown (makeMouseEvent (panel->content, cell.getCentre().toFloat(), mods));
    };

    press (panel->accentPresetRects[5], leftButton);
    EXPECT_EQ ((juce::uint32) log.lastInt, 0xFF5B8CFFu);
    EXPECT_EQ (panel->currentAccent, 0xFF5B8CFFu);

    // A right-click on a preset or a backdrop selects it like a left click.
    press (panel->accentPresetRects[2], rightButton);
    EXPECT_EQ (panel->currentAccent, 0xFFEAB308u);
    press (panel->backdropRects[0], rightButton);
    EXPECT_EQ (panel->selectedBackdrop, 0);
    EXPECT_EQ (log.lastInt, 0);
    press (panel->backdropRects[6], leftButton);
    EXPECT_EQ ((juce::uint32) log.lastInt, 0xFF00B140u);

    press (panel->savedAccentRects[0], leftButton);
    EXPECT_EQ (panel->currentAccent, 0xFF010203u);

    EXPECT_EQ (log.names.joinIntoString (","), "accent,accent,backdrop,backdrop,accent");
}

TEST_F (OptionsPanelTest, CustomAccentsAreSavedOnceNewestFirstAtMostTwelve)
{
    // A preset is never saved.
    panel->currentAccent = 0xFF3DDC8Au;
    panel->addAccentToSaved();
    EXPECT_TRUE (panel->savedAccents.empty());

    for (juce::uint32 i = 1; i <= 13; ++i)
    {
        panel->currentAccent = 0xFF000000u + i;
        panel->addAccentToSaved();
    }
    ASSERT_EQ (panel->savedAccents.size(), 12u);
    EXPECT_EQ (panel->savedAccents.front(), 0xFF00000Du);
    EXPECT_EQ (panel->savedAccents.back(), 0xFF000002u);

    // The same colour again neither duplicates nor moves.
    panel->currentAccent = 0xFF000005u;
    panel->addAccentToSaved();
    EXPECT_EQ (panel->savedAccents.size(), 12u);
    EXPECT_EQ (panel->savedAccents.front(), 0xFF00000Du);
    EXPECT_EQ (log.calls, 13);

    panel->setSavedAccents (std::vector<juce::uint32> (20, 0xFF777777u));
    EXPECT_EQ (panel->savedAccents.size(), 12u);
}

TEST_F (OptionsPanelTest, AccentSelectorColoursBecomeOpaque)
{
    juce::ColourSelector selector;
    selector.setCurrentColour (juce::Colour (0x40123456u), juce::dontSendNotification);
    panel->changeListenerCallback (&selector);
    EXPECT_EQ (panel->currentAccent, 0xFF123456u);
    EXPECT_EQ (log.names, juce::StringArray { "accent" });
}

//==============================================================================
TEST_F (OptionsPanelTest, FontPageChoicesAndEmptyNoteFont)
{
    showPage (optionsPageFont);
    ASSERT_GE (panel->fontNames.size(), 2);
    EXPECT_EQ (panel->fontNames[0], getSansFamilyName());
    EXPECT_EQ (panel->uiSizeSegments.getSelectedIndex(), 1);

    panel->setNoteFont (panel->fontNames[1]);
    EXPECT_EQ (panel->noteFontCombo.getSelectedId(), 2);
    panel->setNoteFont ({});
    EXPECT_EQ (panel->noteFontCombo.getSelectedId(), 1);

    panel->interfaceFontCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (log.lastText, panel->fontNames[1]);
    panel->uiSizeSegments.setSelectedIndex (0, true);
    EXPECT_EQ (log.lastInt, 0);
    EXPECT_EQ (log.names.joinIntoString (","), "font,uiSize");

    ASSERT_EQ (panel->sections.size(), 1u);
    EXPECT_TRUE (panel->sections[0].caption.isEmpty());
    EXPECT_EQ (panel->sections[0].dividers.size(), 2u);
}

TEST_F (OptionsPanelTest, GutterReportsEveryWholeValue)
{
    showPage (optionsPageLayout);
    EXPECT_TRUE (panel->gutterValueLabel.getText().isEmpty());

    for (double v : { 7.0, 24.0, 0.0 })
    {
        panel->gutterSlider.setValue (v, juce::sendNotificationSync);
        EXPECT_EQ (log.lastInt, (int) v);
        EXPECT_EQ (panel->gutterValueLabel.getText(), juce::String ((int) v) + "px");
    }
    EXPECT_EQ (log.calls, 3);

    const auto row = panel->gutterLabel.getBounds();
    EXPECT_EQ (panel->gutterSlider.getX(), row.getX() + 70);
    EXPECT_EQ (panel->gutterSlider.getRight(), panel->gutterValueLabel.getX() - 10);
}

TEST_F (OptionsPanelTest, StatusBarPageDimsAndLocksItemsWhileTheBarIsHidden)
{
    showPage (optionsPageStatusBar);
    ASSERT_EQ (captions(), (juce::StringArray { "", "Shown items" }));
    EXPECT_EQ (findSection ("Shown items")->dividers.size(), 5u);

    const auto area = panel->sections[1].bounds;
    EXPECT_EQ (panel->statusPreviewRect, juce::Rectangle<int> (area.getX(), area.getBottom() + 16 + 20, area.getWidth(), 36));

    panel->setStatusBar (true, { true, true, true, true, true, true });
    panel->showBarSwitch.setOn (false, true);
    EXPECT_EQ (log.names, juce::StringArray { "bar" });
    EXPECT_FALSE (log.lastBool);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_FALSE (panel->statusItemSwitches[i].isEnabled());
        EXPECT_NEAR (panel->statusItemLabels[i].getAlpha(), 0.45f, 0.01f);
    }

    panel->setStatusBar (true, { false, false, true, false, false, false });
    panel->updatePageVisibility();
    EXPECT_FLOAT_EQ (panel->statusItemLabels[0].getAlpha(), 1.0f);
    panel->statusItemSwitches[4].setOn (true, true);
    EXPECT_EQ (log.lastInt, 4);
    EXPECT_TRUE (log.lastBool);

    // The preview paints without the rows' components.
    const auto image = uitest::render (*panel);
    EXPECT_EQ (image.getPixelAt (186 + panel->statusPreviewRect.getCentreX(), panel->statusPreviewRect.getY() + 2),
               ThemePalette::background);
}

//==============================================================================
TEST_F (OptionsPanelTest, DevicesPageInThePluginShowsOnlyTheMidiCard)
{
    panel->setDeviceManager (nullptr);
    EXPECT_EQ (captions(), juce::StringArray { "MIDI" });
    EXPECT_TRUE (panel->midiOutCombo.isVisible());
    EXPECT_TRUE (panel->sustainSegments.isVisible());
    for (auto* c : std::initializer_list<juce::Component*> { &panel->inputCombo, &panel->driverCombo, &panel->outputCombo,
                                                             &panel->rateCombo, &panel->midiInputList, &panel->sourceList })
        EXPECT_FALSE (c->isVisible());

    // A stored output that is absent leaves "No device"; choosing one reports its identifier.
    panel->setMidiOutputs ({ "A", "", "C" }, { "id-a", "id-b", "id-c" }, "id-gone");
    EXPECT_EQ (panel->midiOutCombo.getSelectedId(), 0);
    EXPECT_EQ (panel->midiOutCombo.getNumItems(), 2);
    panel->midiOutCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (log.lastText, "id-c");
    panel->midiOutCombo.setSelectedId (3, juce::sendNotificationSync);
    panel->sustainSegments.setSelectedIndex (1, true);
    EXPECT_EQ (log.names.joinIntoString (","), "midiOut,sustain");
}

TEST_F (OptionsPanelTest, DevicesPageListsTheManagersTypesDevicesRatesAndBuffers)
{
    auto audio = FakeAudioDevices::Registry::desktop();
    FakeMidiInputDevices midi;
    ScopedWidgetMidiInputDevices useMidi (midi);

    struct Case { int types; bool driverShown; };
    for (const auto& c : { Case { 1, false }, Case { 2, true } })
    {
        SCOPED_TRACE (c.types);
        juce::AudioDeviceManager manager;
        manager.addAudioDeviceType (FakeAudioDevices::makeType (audio, "Fake A"));
        if (c.types > 1)
            manager.addAudioDeviceType (FakeAudioDevices::makeType (audio, "Fake B"));
        ASSERT_TRUE (manager.initialise (0, 2, nullptr, false).isEmpty());
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

        const auto opensBefore = audio->opens;
        panel->setDeviceManager (&manager);
        EXPECT_EQ (audio->opens, opensBefore) << "refreshing opened the device";

        EXPECT_EQ (captions(), (juce::StringArray { "Audio", "MIDI", "Meter sources" }));
        EXPECT_EQ (panel->driverCombo.isVisible(), c.driverShown);
        EXPECT_EQ (findSection ("Audio")->dividers.size(), c.driverShown ? 4u : 3u);
        EXPECT_EQ (panel->driverCombo.getText(), "Fake A");
        EXPECT_EQ (panel->outputCombo.getText(), "Out 1");
        EXPECT_EQ (panel->rateCombo.getNumItems(), 2);
        EXPECT_EQ (panel->rateCombo.getItemText (0), "44100 Hz");
        EXPECT_EQ (panel->rateCombo.getText(), "48000 Hz");
        EXPECT_EQ (panel->bufferCombo.getItemText (0), "256 (5.3 ms)");
        EXPECT_EQ (panel->bufferCombo.getText(), "512 (10.7 ms)");

        // The rate is applied to the manager, and the refresh shows what it uses.
        panel->rateCombo.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
        EXPECT_EQ (panel->rateCombo.getText(), "44100 Hz");
        EXPECT_EQ (panel->bufferCombo.getText(), "512 (11.6 ms)");

        // Rate and Buffer share a row: fixed widths in a wide row, halves in a narrow one.
        EXPECT_EQ (panel->rateLabel.getBounds(), juce::Rectangle<int> (44, panel->rateLabel.getY(), 70, 20));
        EXPECT_EQ (panel->rateCombo.getWidth(), 150);
        EXPECT_EQ (panel->bufferLabel.getX(), 44 + 220 + 16);
        EXPECT_EQ (panel->bufferCombo.getWidth(), 180);
        panel->setSize (560, 640);
        EXPECT_EQ (panel->rateLabel.getWidth(), 64);
        EXPECT_EQ (panel->rateCombo.getWidth(), 65);
        EXPECT_EQ (panel->bufferLabel.getX(), 44 + 129 + 16);
        EXPECT_EQ (panel->bufferCombo.getWidth(), 69);
        panel->setSize (820, 640);

        panel->outputCombo.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), "Out 2");
        EXPECT_EQ (panel->outputCombo.getText(), "Out 2");

        EXPECT_EQ (log.calls, 0);
        panel->setDeviceManager (nullptr);
    }
}

TEST_F (OptionsPanelTest, MidiInputListTakesOneToFourRows)
{
    auto audio = FakeAudioDevices::Registry::desktop();
    FakeMidiInputDevices midi;
    ScopedWidgetMidiInputDevices useMidi (midi);
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (FakeAudioDevices::makeType (audio, "Fake A"));
    manager.initialise (0, 2, nullptr, false);

    struct Case { int devices, height; };
    for (const auto& c : { Case { 0, 28 }, Case { 2, 54 }, Case { 5, 106 } })
    {
        midi.list.clear();
        for (int i = 0; i < c.devices; ++i)
            midi.plug ("Keys " + juce::String (i), "keys-" + juce::String (i));
        panel->setDeviceManager (&manager);
        EXPECT_EQ (panel->midiInputList.getHeight(), c.height);
        EXPECT_EQ (panel->getNumRows(), c.devices);
        EXPECT_EQ (panel->midiInputNames.size(), c.devices);
    }

    // A click says which input the user switched, and how: the manager cannot open these, so
    // each click asks to switch one on.
    panel->listBoxItemClicked (1, makeMouseEvent (*panel, {}, leftButton));
    EXPECT_EQ (log.names, juce::StringArray { "midiInput" });
    EXPECT_EQ (log.lastText, "keys-1");
    EXPECT_TRUE (log.lastBool);

    // Rows out of range draw nothing and clicks on them do nothing.
    juce::Image image (juce::Image::ARGB, 300, 26, true);
    juce::Graphics g (image);
    panel->paintListBoxItem (9, g, 300, 26, false);
    EXPECT_TRUE (uitest::inkBounds (image).isEmpty());
    panel->listBoxItemClicked (9, makeMouseEvent (*panel, {}, leftButton));
    panel->setDeviceManager (nullptr);
    panel->listBoxItemClicked (0, makeMouseEvent (*panel, {}, leftButton));
    EXPECT_EQ (log.calls, 1);
}

TEST_F (OptionsPanelTest, MeterSourceRowsToggleAndSetTheirGains)
{
    panel->setSources ({ { "App audio (synth)", 0, true, true, 1.0f },
                         { "Desktop audio", 1, false, true, 0.5f },
                         { "Microphone / audio input", 2, true, true, 1.5f } });

    auto& model = *panel->sourceListModel;
    std::unique_ptr<juce::Component> row (model.refreshComponentForRow (1, false, nullptr));
    auto* sourceRow = dynamic_cast<SourceRowComponent*> (row.get());
    ASSERT_NE (sourceRow, nullptr);
    EXPECT_FALSE (sourceRow->gainSlider.isVisible());
    EXPECT_EQ (sourceRow->gainSlider.getMaximum(), 1.5);
    EXPECT_EQ (sourceRow->gainSlider.getDoubleClickReturnValue(), 1.0);

    sourceRow->onToggle();
    EXPECT_EQ (log.names, juce::StringArray { "source" });
    EXPECT_EQ (log.lastInt, 1);
    EXPECT_TRUE (log.lastBool);
    row.reset (model.refreshComponentForRow (1, false, row.release()));
    EXPECT_TRUE (dynamic_cast<SourceRowComponent*> (row.get())->gainSlider.isVisible());

    dynamic_cast<SourceRowComponent*> (row.get())->gainSlider.setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (log.lastInt, 1);
    EXPECT_FLOAT_EQ (log.lastFloat, 0.75f);
    EXPECT_FLOAT_EQ (model.rows[1].gain, 0.75f);

    // Rows out of range have no component.
    EXPECT_EQ (model.refreshComponentForRow (3, false, row.release()), nullptr);
    model.toggleRow (7);
    EXPECT_EQ (log.calls, 2);
}

//==============================================================================
TEST_F (OptionsPanelTest, MetronomePageWritesTheBoundRecord)
{
    showPage (optionsPageMetronome);
    EXPECT_FALSE (panel->soundCombo.isVisible());

    MetronomeSettings record;
    record.subdivision = 4;
    record.sound = 3;
    record.accent = false;

    struct Case { bool hostSync; size_t outputDividers; };
    for (const auto& c : { Case { false, 1u }, Case { true, 2u } })
    {
        panel->setMetronomeSettings (&record, c.hostSync);
        EXPECT_EQ (findSection ("Output")->dividers.size(), c.outputDividers);
        EXPECT_EQ (panel->hostSyncSwitch.isVisible(), c.hostSync);
    }

    EXPECT_EQ (panel->subdivisionCombo.getText(), "Sixteenths");
    EXPECT_EQ (panel->soundCombo.getText(), "Tick");
    EXPECT_FALSE (panel->accentDownbeatSwitch.isOn());
    EXPECT_NEAR (panel->volumeSlider.getDoubleClickReturnValue(), 0.7, 1.0e-6);
    ASSERT_NE (panel->metronomeBar, nullptr);
    EXPECT_TRUE (panel->metronomeBar->isVisible());

    // A second record keeps the one transport bar.
    MetronomeSettings other;
    panel->setMetronomeSettings (&other, false);
    EXPECT_EQ (uitest::findChildren<MetronomeBar> (panel->content).size(), 1u);
    panel->setMetronomeSettings (&record, false);

    panel->soundCombo.setSelectedId (2, juce::sendNotificationSync);
    panel->subdivisionCombo.setSelectedId (3, juce::sendNotificationSync);
    panel->volumeSlider.setValue (0.25, juce::sendNotificationSync);
    panel->accentDownbeatSwitch.setOn (true, true);
    panel->playClickSwitch.setOn (false, true);
    panel->inCaptureSwitch.setOn (true, true);
    panel->hostSyncSwitch.setOn (false, true);
    EXPECT_EQ (record.sound.load(), 1);
    EXPECT_EQ (record.subdivision.load(), 3);
    EXPECT_FLOAT_EQ (record.volume.load(), 0.25f);
    EXPECT_TRUE (record.accent.load());
    EXPECT_FALSE (record.audible.load());
    EXPECT_TRUE (record.inCapture.load());
    EXPECT_FALSE (record.hostSync.load());
    EXPECT_EQ (log.calls, 0);

    // Unbound: the controls write nothing.
    panel->setMetronomeSettings (nullptr, false);
    panel->soundCombo.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (record.sound.load(), 1);
    EXPECT_FALSE (panel->soundCombo.isVisible());
}

//==============================================================================
TEST_F (OptionsPanelTest, RecordingPageClipSettingsAndVideoSection)
{
    showPage (optionsPageRecording);
    EXPECT_EQ (captions(), (juce::StringArray { "Capture", "Clip settings", "Sync" }));
    EXPECT_EQ (panel->clipButton->getText(), "Grab last 15s");
    EXPECT_EQ (panel->pasteHint.getText(), juce::String::fromUTF8 ("Paste into the file manager or a chat app · DAWs still need drag"));

    // 20 stored seconds select "30 s" while the button keeps the exact 20.
    struct Case { int seconds, comboId; const char* button; };
    for (const auto& c : { Case { 5, 1, "Grab last 5s" }, Case { 15, 2, "Grab last 15s" }, Case { 20, 3, "Grab last 20s" },
                           Case { 45, 4, "Grab last 45s" } })
    {
        panel->setClipSettings (c.seconds, 24, "/music");
        EXPECT_EQ (panel->clipLengthCombo.getSelectedId(), c.comboId);
        EXPECT_EQ (panel->clipButton->getText(), c.button);
    }
    EXPECT_EQ (panel->bitDepthCombo.getText(), "24-bit");
    EXPECT_EQ (panel->folderLabel.getText(), "/music");

    panel->clipLengthCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (log.lastInt, 10);
    EXPECT_EQ (panel->clipButton->getText(), "Grab last 10s");
    panel->bitDepthCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (log.lastInt, 32);

    const auto heightWithout = panel->content.getHeight();
    panel->setVideoAvailable (true);
    EXPECT_EQ (captions(), (juce::StringArray { "Capture", "Clip settings", "Sync", "Video" }));
    EXPECT_TRUE (panel->resolutionCombo.isVisible());
    EXPECT_GT (panel->content.getHeight(), heightWithout);

    panel->fpsCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (log.lastInt, 30);
    panel->fpsCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (log.lastInt, 60);

    // No size limit switches the target length off.
    panel->maxSizeCombo.setSelectedId (25, juce::sendNotificationSync);
    EXPECT_EQ (log.lastInt, 25);
    panel->maxSizeCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (log.lastInt, 0);
    EXPECT_FALSE (panel->targetCombo.isEnabled());
    EXPECT_NEAR (panel->targetLabel.getAlpha(), 0.45f, 0.01f);
    EXPECT_TRUE (panel->bitrateText.getText().startsWith ("No size limit"));

    panel->maxSizeCombo.setSelectedId (10, juce::sendNotificationSync);
    panel->targetCombo.setSelectedId (15, juce::sendNotificationSync);
    EXPECT_EQ (log.lastInt, 15);
    EXPECT_TRUE (panel->targetCombo.isEnabled());
    EXPECT_TRUE (panel->bitrateText.getText().contains ("4.8 Mbps"));

    panel->setVideoAvailable (false);
    EXPECT_FALSE (panel->resolutionCombo.isVisible());
    EXPECT_EQ (panel->content.getHeight(), heightWithout);
}

TEST_F (OptionsPanelTest, HintLinesShowSavedFilesOnlyWhenTheyExist)
{
    const auto file = juce::File::createTempFile (".wav");
    file.replaceWithText ("x");

    panel->setLastClipFile (file);
    EXPECT_EQ (panel->clipHint.getText(), "Saved to " + OptionsTexts::shortenPath (file.getFullPathName()));
    EXPECT_EQ (panel->clipHint.findColour (juce::Label::textColourId), ThemePalette::textSecondary);

    panel->setLastClipFile (file.getSiblingFile ("missing.wav"));
    EXPECT_EQ (panel->clipHint.getText(), juce::String::fromUTF8 ("click to save · drag into a DAW"));
    EXPECT_EQ (panel->clipHint.findColour (juce::Label::textColourId), ThemePalette::textMuted);

    panel->setLastVideoFile (file);
    EXPECT_TRUE (panel->videoHint.getText().startsWith ("Saved to "));
    panel->setLastVideoFile ({});
    EXPECT_EQ (panel->videoHint.getText(), juce::String::fromUTF8 ("Records this window · audio is your Harmolux mix"));

    panel->setVideoStatus ("Could not start", true);
    EXPECT_EQ (panel->videoStatus.findColour (juce::Label::textColourId), ThemePalette::accent);
    panel->setVideoRecording (false);
    EXPECT_EQ (panel->videoStatus.getText(), "Idle");
    EXPECT_EQ (panel->videoStatus.findColour (juce::Label::textColourId), ThemePalette::textSecondary);
    file.deleteFile();
}

TEST_F (OptionsPanelTest, TypedCaptureSyncMovesTheSliderOnce)
{
    panel->setCaptureSyncMs (20);
    struct Case { const char* typed; int expected; bool reported; };
    for (const auto& c : { Case { "150ms", 150, true }, Case { "500", 200, true }, Case { "letters", 200, false },
                           Case { "-250", -100, true } })
    {
        SCOPED_TRACE (c.typed);
        const auto callsBefore = log.calls;
        panel->captureSyncValue.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (panel->captureSyncValue.getText(), juce::String (c.expected) + " ms");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_EQ ((int) panel->captureSyncSlider.getValue(), c.expected);
        EXPECT_EQ (log.calls - callsBefore, c.reported ? 1 : 0);
        if (c.reported)
        {
            EXPECT_EQ (log.lastInt, c.expected);
        }
    }
}

TEST_F (OptionsPanelTest, ClipButtonClicksSaveAndDragsHandTheFileOver)
{
    const auto file = juce::File::createTempFile (".wav");
    file.replaceWithText ("x");
    int grabs = 0, drags = 0, saves = 0;

    auto& button = *panel->clipButton;
    button.setBounds (0, 0, 170, 30);
    panel->onGrabClip = [&] { ++grabs; return file; };
    panel->onClipSaved = [&] (juce::File) { ++saves; };
    button.startFileDrag = [&] (const juce::File& f) { ++drags; EXPECT_EQ (f, file); };

    const juce::Point<float> start (20.0f, 15.0f);
    auto event = [&] (juce::Point<float> at, bool dragged)
    {
        return makeMouseEvent (button, at, leftButton, start, dragged);
    };

    // A plain click saves a clip and shows where it went.
    button.mouseDown (event (start, false));
    button.mouseUp (event (start, false));
    EXPECT_EQ (grabs, 1);
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (panel->clipHint.getText().startsWith ("Saved to "));

    // More than 7 px: one drag-out and no click, however far it goes.
    button.mouseDown (event (start, false));
    button.mouseDrag (event (start + juce::Point<float> (9.0f, 0.0f), true));
    button.mouseDrag (event (start + juce::Point<float> (40.0f, 0.0f), true));
    button.mouseUp (event (start + juce::Point<float> (40.0f, 0.0f), true));
    EXPECT_EQ (grabs, 2);
    EXPECT_EQ (drags, 1);
    EXPECT_EQ (saves, 1);

    // A press the toolkit calls a drag but that stays within 7 px does neither.
    button.mouseDown (event (start, false));
    button.mouseDrag (event (start + juce::Point<float> (5.0f, 0.0f), true));
    button.mouseUp (event (start + juce::Point<float> (5.0f, 0.0f), true));
    EXPECT_EQ (grabs, 2);
    EXPECT_EQ (saves, 1);

    // A drag whose clip was not written starts nothing; the next press tries again.
    file.deleteFile();
    button.mouseDown (event (start, false));
    button.mouseDrag (event (start + juce::Point<float> (20.0f, 0.0f), true));
    EXPECT_EQ (drags, 1);
    EXPECT_EQ (grabs, 3);

    // Without a file the click's hint reads as idle.
    button.mouseDown (event (start, false));
    button.mouseUp (event (start, false));
    EXPECT_EQ (panel->clipHint.getText(), juce::String::fromUTF8 ("click to save · drag into a DAW"));
}

TEST_F (OptionsPanelTest, PlusSwatchOpensTheSelectorAndItsLastColourIsSavedOnClosing)
{
    showPage (optionsPageTheme);
    panel->content.mouseDown (makeMouseEvent (panel->content, panel->addAccentRect.getCentre().toFloat(), leftButton));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::Component::SafePointer<juce::ColourSelector> selector (panel->colourSelector.getComponent());
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getCurrentColour(), juce::Colour (panel->currentAccent));
    EXPECT_EQ (selector->getWidth(), 280);
    EXPECT_EQ (selector->getHeight(), 300);

    // The accent follows the selector live.
    selector->setCurrentColour (juce::Colour (0x80224466u), juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto picked = selector->getCurrentColour().withAlpha ((juce::uint8) 0xFF).getARGB();
    EXPECT_EQ (panel->currentAccent, picked);
    EXPECT_NE (picked, 0xFFFF5B5Bu);
    EXPECT_TRUE (panel->savedAccents.empty());

    auto* box = selector->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    box->dismiss();
    for (int i = 0; i < 20 && selector != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (selector, nullptr);
    EXPECT_EQ (panel->colourSelector, nullptr);
    EXPECT_EQ (panel->savedAccents, std::vector<juce::uint32> { picked });
    EXPECT_EQ (log.names.joinIntoString (","), "accent,saved");
}
