// The frame of the options panel: sidebar, bottom row, page mechanism, visibility and colours.
#include "options/OptionsPanel.h"

#include "engine/HarmoluxLog.h"
#include "engine/metronome/MetronomeSettings.h"
#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"
#include "widgets/rhythm/MetronomeBar.h"

#ifndef HARMOLUX_VERSION_STRING
 #error "HARMOLUX_VERSION_STRING comes from the build's project version"
#endif

namespace
{
    // Extra letter spacing as a proportion of the font height, shared by the sidebar's group
    // captions and the card captions so that they look alike.
    constexpr float captionKerning = 0.16f;

    void setTextColour (juce::Label& label, juce::Colour colour)
    {
        label.setColour (juce::Label::textColourId, colour);
    }

    void styleList (juce::ListBox& list)
    {
        list.setColour (juce::ListBox::backgroundColourId, ThemePalette::background);
        list.setColour (juce::ListBox::outlineColourId, ThemePalette::outline);
    }
}

// Builds the controls of all pages at once into the one scrolled content component. Switching
// pages later only changes visibility and bounds; no control is created or destroyed for it.
OptionsPanel::OptionsPanel()
{
    // The false keeps ownership with the panel: content is a member, and the viewport must not
    // delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (10);
    addAndMakeVisible (viewport);

    // The builders have to run before the loop over the content's children below, which only
    // reaches sliders that are already there. A slider added to the content later would still take
    // the mouse wheel.
    buildThemePage();
    buildSmallPages();
    buildDevicesPage();
    buildMetronomePage();
    buildRecordingPage();
    buildBottomRow();

    // The wheel always scrolls the page, never a slider under the pointer.
    for (auto* child : content.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->setScrollWheelEnabled (false);

    applyThemeColours();
    // A virtual call from a constructor runs this class's own version, so an override in a
    // subclass does not see this first update.
    updatePageVisibility();
}

// Unregisters the panel from objects that can outlive it; otherwise they would call a destroyed
// listener. The colour selector is held by a SafePointer, which is null if the selector has
// already gone.
OptionsPanel::~OptionsPanel()
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    if (colourSelector != nullptr)
    {
        colourSelector->removeChangeListener (this);
        colourSelector->removeComponentListener (this);
    }

    // Detaches the models while the lists and the panel are still whole, so that neither list can
    // ask its model for rows during teardown.
    midiInputList.setModel (nullptr);
    sourceList.setModel (nullptr);
}

// Adds the label hidden, as addControl() does for controls. The page's show method makes it
// visible, so a new label must be listed there as well or it never appears.
void OptionsPanel::addRowLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    content.addChildComponent (label);
}

void OptionsPanel::addControl (juce::Component& c)
{
    content.addChildComponent (c);
}

void OptionsPanel::buildBottomRow()
{
    checkUpdatesButton.setStyle (buttonStyleSecondary);
    checkUpdatesButton.onClick = [this]
    {
        // Disabled at the first click so that a running check cannot be started twice. The button
        // stays that way until setUpdateState() or resetUpdateButton() enables it and replaces the
        // text.
        checkUpdatesButton.setEnabled (false);
        if (checkUpdatesButton.getButtonText() != "Checking...")
        {
            checkUpdatesButton.setButtonText ("Checking...");
            checkUpdatesButton.repaint();
        }
        if (onCheckForUpdates)
            onCheckForUpdates();
    };
    // Starts hidden; setUpdateState() decides whether it is shown.
    addChildComponent (checkUpdatesButton);

    revealLogButton.setStyle (buttonStyleSecondary);
    revealLogButton.onClick = [this] { revealLog(); };
    addAndMakeVisible (revealLogButton);

    // Every control has already reported its change, so both buttons only close. A "Cancel"
    // that keeps what was changed would promise what it does not do: it stays out of sight, and
    // "Done" says that the changes are already in force.
    cancelButton.setStyle (buttonStyleSecondary);
    cancelButton.onClick = [this] { if (onClose) onClose(); };
    addChildComponent (cancelButton);

    doneButton.setStyle (buttonStylePrimary);
    doneButton.setTooltip ("Changes take effect as you make them; Done closes the window.");
    doneButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (doneButton);
}

void OptionsPanel::revealLog()
{
    const auto log = getLogFile();
    // An empty path means there is no log location to show, so the click does nothing.
    if (log.getFullPathName().isEmpty())
        return;

    // When the log file does not exist, its folder is shown instead.
    if (log.existsAsFile())
        log.revealToUser();
    else
        log.getParentDirectory().revealToUser();
}

//==============================================================================
void OptionsPanel::setUpdateState (bool shown, bool available)
{
    // The availability is remembered so that resetUpdateButton() can restore the matching text
    // after "Checking...". The new layout at the end is needed because the bottom row depends on
    // whether this button is visible.
    updateButtonShown = shown;
    updateAvailable = available;
    checkUpdatesButton.setVisible (shown);
    checkUpdatesButton.setEnabled (true);
    checkUpdatesButton.setStyle (available ? buttonStylePrimary : buttonStyleSecondary);
    checkUpdatesButton.setButtonText (available ? "Update available" : "Check for updates");
    resized();
    repaint();
}

// Ends the "Checking..." state without new information: visibility and style stay as the last
// setUpdateState() left them.
void OptionsPanel::resetUpdateButton()
{
    checkUpdatesButton.setEnabled (true);
    checkUpdatesButton.setButtonText (updateAvailable ? "Update available" : "Check for updates");
}

//==============================================================================
void OptionsPanel::mouseDown (const juce::MouseEvent& e)
{
    // The sidebar entries are painted, not components, so clicks on them arrive here and are
    // matched against the same item list that paint() draws. A click on the current page returns
    // early and keeps its scroll position.
    const auto page = OptionsLayout::getPageAt (getSidebarItems(), e.getPosition());
    if (page < 0 || page == currentPage)
        return;

    // The page number must change before resized(), which uses it both for the visibility of the
    // controls and for the layout. The scroll position goes back to the top so that the new page
    // starts at its title.
    currentPage = page;
    viewport.setViewPosition (0, 0);
    resized();
    repaint();
}

// The labels and lists hold copies of the palette's colours, so a change of look has to push them
// in again; painting alone would not update them.
void OptionsPanel::lookAndFeelChanged()
{
    applyThemeColours();
}

void OptionsPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto sidebarW = juce::jmin (w, OptionsLayout::sidebarWidth);
    const auto band = OptionsLayout::bottomBandHeight;

    g.fillAll (ThemePalette::appBackground);

    g.setColour (ThemePalette::background);
    g.fillRect (0, 0, sidebarW, h - band);
    g.setColour (ThemePalette::separator);
    // The separator takes the sidebar's own last pixel column, so it is not covered by the
    // viewport, which starts at sidebarW.
    g.fillRect (sidebarW - 1, 0, 1, h - band);

    for (const auto& item : getSidebarItems())
    {
        if (item.isGroupHeader)
        {
            g.setColour (ThemePalette::textDim);
            g.setFont (getNoteFont (10.0f, 500).withExtraKerningFactor (captionKerning));
            g.drawText (item.text.toUpperCase(), item.bounds, juce::Justification::centredLeft, false);
            continue;
        }

        const auto current = item.page == currentPage;
        const auto b = item.bounds;
        if (current)
        {
            g.setColour (ThemePalette::selectedRowFill);
            g.fillRoundedRectangle (b.toFloat(), 7.0f);
            g.setColour (ThemePalette::accent);
            // The current page's marker is a dot 5 wide, from 11 to 16 pixels inside the entry,
            // which keeps it clear of the text starting at 24. Subtracting 2.5 from the middle
            // centres it vertically.
            g.fillEllipse ((float) b.getX() + 11.0f, (float) b.getY() + (float) b.getHeight() / 2.0f - 2.5f, 5.0f, 5.0f);
        }

        g.setColour (current ? ThemePalette::text : ThemePalette::textSecondary);
        g.setFont (getInterfaceFont (13.0f, current ? 500 : 400));
        g.drawText (item.text, b.withTrimmedLeft (24), juce::Justification::centredLeft, true);
    }

    g.setColour (ThemePalette::background);
    g.fillRect (0, h - band, w, band);
    g.setColour (ThemePalette::separator);
    g.fillRect (0, h - band, w, 1);

    g.setColour (ThemePalette::textMuted);
    g.setFont (getNoteFont (11.0f, 400));
    // The version is joined to the text by literal concatenation, so the macro has to expand to a
    // quoted string.
    g.drawText ("Harmolux v" HARMOLUX_VERSION_STRING, juce::Rectangle<int> (16, h - band, 120, band),
                juce::Justification::centredLeft, false);
}

void OptionsPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The row is laid out from the update button's actual visibility, so whoever changes that must
    // call resized() afterwards, as setUpdateState() does.
    const auto row = OptionsLayout::layOutBottomRow (w, h, checkUpdatesButton.isVisible());

    doneButton.setBounds (row.done);
    cancelButton.setBounds (row.cancel);
    checkUpdatesButton.setBounds (row.checkUpdates);
    revealLogButton.setBounds (row.revealLog);

    updatePageVisibility();

    const auto sidebarW = juce::jmin (w, OptionsLayout::sidebarWidth);
    // The inner minimum keeps the height from going negative: a panel 40 high gets a viewport of
    // height 0, not -18.
    viewport.setBounds (sidebarW, 0, w - sidebarW, h - juce::jmin (h, OptionsLayout::bottomBandHeight));
    // Space for the scroll bar is set aside whether or not it is showing, so rows keep their width
    // when it appears. A panel 700 wide gives a viewport of 514 and a page of 502.
    layoutPage (viewport.getWidth() - OptionsLayout::scrollBarSpace);
}

//==============================================================================
void OptionsPanel::layoutPage (int width)
{
    sections.clear();
    // Below the minimum the content is wider than the room given and is cut off at the right, as
    // the viewport has no horizontal scroll bar.
    const auto contentWidth = juce::jmax (OptionsLayout::minContentWidth, width);
    pageTitle = getOptionsPageName (currentPage);
    pageSubtitle = getOptionsPageSubtitle (currentPage);

    // Cells of the Theme page's swatches and the Status Bar page's rows belong to the last layout
    // of their own page only.
    accentPresetRects.clear();
    savedAccentRects.clear();
    backdropRects.clear();
    addAccentRect = {};
    statusItemRowRects = {};
    statusPreviewRect = {};

    // The cursor carries the position from row to row and collects the cards. The page method
    // called below sets the bounds of its controls from the rows it takes.
    OptionsLayout::Cursor cur (contentWidth);

    switch (currentPage)
    {
        case optionsPageTheme:      layoutThemePage (cur); break;
        case optionsPageFont:       layoutFontPage (cur); break;
        case optionsPageDevices:    layoutDevicesPage (cur); break;
        case optionsPageMetronome:  layoutMetronomePage (cur); break;
        case optionsPageRecording:  layoutRecordingPage (cur); break;
        case optionsPageLayout:     layoutLayoutPage (cur); break;
        case optionsPageStatusBar:  layoutStatusBarPage (cur); break;
        default: break;
    }

    // The cards are kept for paintContent(), which draws from this list and computes no layout of
    // its own.
    sections = std::move (cur.sections);
    // Leaves 24 pixels below the last card but is never shorter than the viewport, so the
    // background fills it. In a viewport 500 high, a cursor at 300 gives 500 and a cursor at 600
    // gives 624.
    content.setBounds (0, 0, contentWidth, juce::jmax (cur.getY() + 24, viewport.getHeight()));
    content.repaint();
}

void OptionsPanel::relayout()
{
    layoutPage (viewport.getWidth() - OptionsLayout::scrollBarSpace);
    resized();
    repaint();
}

// All pages share one content component, so each page's show method must also run when its page is
// not current, to hide its controls. showSmallPages() takes the page number because it serves
// several pages.
void OptionsPanel::updatePageVisibility()
{
    showThemePage (currentPage == optionsPageTheme);
    showSmallPages (currentPage);
    showDevicesPage (currentPage == optionsPageDevices);
    showMetronomePage (currentPage == optionsPageMetronome);
    showRecordingPage (currentPage == optionsPageRecording);
}

void OptionsPanel::paintContent (juce::Graphics& g)
{
    const auto W = content.getWidth(), H = content.getHeight();
    // Leaves a margin of 28 on both sides, the same as the left edge of the title.
    const auto textW = juce::jmax (0, W - 56);

    g.fillAll (ThemePalette::appBackground);

    // The title gives up height when the content is very short: at a height of 60 it gets 12, and
    // from 70 upwards the full 22. The subtitle starts directly below it, normally at 46.
    const auto t = juce::jmin (22, juce::jmax (0, H - 48));
    g.setColour (ThemePalette::text);
    g.setFont (getInterfaceFont (17.0f, 600));
    g.drawText (pageTitle, juce::Rectangle<int> (28, 24, textW, t), juce::Justification::centredLeft, true);

    g.setColour (ThemePalette::textMuted);
    g.setFont (getInterfaceFont (12.5f, 400));
    g.drawText (pageSubtitle, juce::Rectangle<int> (28, 24 + t, textW, juce::jmin (18, juce::jmax (0, H - 24 - t))),
                juce::Justification::centredLeft, true);

    for (const auto& s : sections)
    {
        const auto b = s.bounds.toFloat();
        g.setColour (ThemePalette::background);
        g.fillRoundedRectangle (b, 10.0f);
        g.setColour (ThemePalette::outline);
        // Moving the outline in by half a pixel puts the one-pixel stroke on whole pixels inside
        // the card instead of across its edge.
        g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, b.getWidth() - 1.0f, b.getHeight() - 1.0f, 10.0f, 1.0f);

        if (s.caption.isNotEmpty())
        {
            g.setColour (ThemePalette::textMuted);
            g.setFont (getNoteFont (10.0f, 500).withExtraKerningFactor (captionKerning));
            g.drawText (s.caption.toUpperCase(), s.bounds.getX() + 16, s.bounds.getY() + 12,
                        s.bounds.getWidth() - 32, 14, juce::Justification::centredLeft, true);
        }

        g.setColour (ThemePalette::divider);
        // Dividers keep 16 pixels from both card edges, so a card 32 wide or narrower gets none.
        // Their y values are used as they are, without adding the card's top.
        const auto x0 = s.bounds.getX() + 16, x1 = s.bounds.getRight() - 16;
        if (x1 > x0)
            for (auto y : s.dividers)
                g.fillRect (x0, y, x1 - x0, 1);
    }

    // Drawn after the cards so that their fill does not cover the swatches or the preview.
    if (currentPage == optionsPageTheme)
        paintSwatches (g);
    else if (currentPage == optionsPageStatusBar)
        paintStatusBarPreview (g);
}

void OptionsPanel::Content::paint (juce::Graphics& g)
{
    panel.paintContent (g);
}

void OptionsPanel::Content::mouseDown (const juce::MouseEvent& e)
{
    // The swatches are painted rather than being components, so presses on them land on the
    // content itself. On other pages a press on the background does nothing.
    if (panel.currentPage == optionsPageTheme)
        panel.handleThemePress (e);
}

//==============================================================================
void OptionsPanel::applyThemeColours()
{
    // Copies the palette into the labels, one group per shade. A new label has to join one of
    // these groups, or it keeps its default colour and does not follow a theme change.
    for (auto* label : { &modeLabel, &accentLabel, &savedLabel, &backdropLabel, &pictureLabel, &fitLabel, &dimLabel,
                         &vizLabel, &glowLabel, &amountLabel, &interfaceFontLabel, &noteFontLabel, &uiSizeLabel,
                         &midiOutLabel, &sustainLabel, &gutterLabel, &driverLabel, &outputLabel, &rateLabel,
                         &bufferLabel, &inputLabel, &monoLabel, &clipLengthLabel, &bitDepthLabel, &saveToLabel,
                         &captureSyncLabel, &resolutionLabel, &fpsLabel, &videoFormatLabel, &maxSizeLabel,
                         &targetLabel, &videoSaveToLabel, &recordStatus, &copyLabel, &folderLabel,
                         &videoFolderLabel, &soundLabel, &volumeLabel, &subdivisionLabel })
        setTextColour (*label, ThemePalette::textSecondary);

    // These three take their shade from a stored flag, so a theme change keeps a highlighted
    // status or a saved-file hint looking as it did.
    setTextColour (videoStatus, videoStatusHighlighted ? ThemePalette::accent : ThemePalette::textSecondary);
    setTextColour (clipHint, clipHintSaved ? ThemePalette::textSecondary : ThemePalette::textMuted);
    setTextColour (videoHint, videoHintSaved ? ThemePalette::textSecondary : ThemePalette::textMuted);

    for (auto* label : { &bitrateText, &midiHint, &captureSyncHint, &layoutHint, &barDescription })
        setTextColour (*label, ThemePalette::textMuted);

    for (auto* label : { &accentHint, &pasteHint })
        setTextColour (*label, ThemePalette::textFaint);

    setTextColour (gutterValueLabel, ThemePalette::textDim);
    setTextColour (captureSyncValue, ThemePalette::textDim);
    // This value can be edited in place, so it also needs colours for the editor that opens over
    // it.
    captureSyncValue.setColour (juce::Label::backgroundWhenEditingColourId, ThemePalette::background);
    captureSyncValue.setColour (juce::Label::textWhenEditingColourId, ThemePalette::text);
    captureSyncValue.setColour (juce::Label::outlineWhenEditingColourId, ThemePalette::accent);

    for (auto& label : statusItemLabels)
        setTextColour (label, ThemePalette::textSecondary);

    for (auto* label : { &showBarLabel, &accentDownbeatLabel, &playClickLabel, &inCaptureLabel, &hostSyncLabel })
        setTextColour (*label, ThemePalette::text);

    styleList (midiInputList);
    styleList (sourceList);

    repaint();
    content.repaint();
}
