// The Theme page: mode, accent presets and saved accents, backdrop colour or picture, colour map and glow.
#include "options/OptionsPanel.h"

#include "ui/ColourMaps.h"
#include "ui/FontRegistry.h"
#include "ui/MenuLook.h"
#include "ui/ThemePalette.h"

namespace
{
    constexpr int labelW = 96;
    // Must not be 0, which a JUCE menu returns when it is dismissed without a choice.
    constexpr int removeFromSavedId = 1;
    constexpr juce::uint32 white = 0xFFFFFFFFu;

    bool listHolds (const std::vector<juce::uint32>& list, juce::uint32 value)
    {
        return std::find (list.begin(), list.end(), value) != list.end();
    }
}

const std::array<juce::uint32, 8> OptionsPanel::accentPresetColours {
    0xFFFF5B5Bu, 0xFFFF8A3Du, 0xFFEAB308u, 0xFF3DDC8Au, 0xFF5FD0BDu, 0xFF5B8CFFu, 0xFFB45BFFu, 0xFFFF5BA8u
};

// The first entry, 0, is fully transparent and means no colour of its own: paintSwatches gives it
// the app background and a slash, and a press passes the 0 on unchanged.
const std::array<juce::uint32, 8> OptionsPanel::backdropPresetColours {
    0x00000000u, 0xFF000000u, 0xFF1D1D24u, 0xFF2A2E38u, 0xFF0E1B2Eu, 0xFF221433u, 0xFF00B140u, 0xFF0047BBu
};

// Has to run before the setters. setTheme limits the mode to the number of segments and checks the
// accent against accentPresets, and setCanvasBgColour searches backdropColours; all of these are
// filled here.
void OptionsPanel::buildThemePage()
{
    accentPresets.assign (accentPresetColours.begin(), accentPresetColours.end());
    backdropColours.assign (backdropPresetColours.begin(), backdropPresetColours.end());

    addRowLabel (modeLabel, "Mode");
    modeSegments.setCompactStyle (false);
    // The order of the items fixes the index that onThemeModeChanged reports: 0 for Dark, 1 for
    // Light.
    modeSegments.addItem ("Dark");
    modeSegments.addItem ("Light");
    modeSegments.onChange = [this] (int index) { if (onThemeModeChanged) onThemeModeChanged (index); };
    addControl (modeSegments);

    addRowLabel (accentLabel, "Accent");
    addRowLabel (savedLabel, "Saved");
    addRowLabel (accentHint, juce::String::fromUTF8 ("+ picks a custom colour and saves it · right-click a saved colour to remove it"));
    accentHint.setFont (getInterfaceFont (11.0f, 400));

    addRowLabel (backdropLabel, "Backdrop");
    addRowLabel (pictureLabel, "Picture");
    // Outlined like the folder buttons of the recording page, the other buttons of a page row.
    for (auto* b : { &chooseBackdropButton, &removeBackdropButton })
    {
        b->setStyle (buttonStyleSecondary);
        addControl (*b);
    }
    chooseBackdropButton.onClick = [this] { chooseBackdropPicture(); };
    removeBackdropButton.onClick = [this]
    {
        // Cleared before relayout, because the layout leaves out the Fit and Dim rows by testing
        // this path.
        backdropPicture = {};
        if (onCanvasBgImageChanged)
            onCanvasBgImageChanged ({});
        relayout();
    };

    addRowLabel (fitLabel, "Fit");
    fitSegments.setCompactStyle (false);
    // Indices 0 to 3 in this order go to onCanvasBgFitChanged, and setCanvasBackdrop clamps to the
    // same range; a new item needs that limit raised too.
    for (auto* item : { "Fill", "Fit", "Stretch", "Tile" })
        fitSegments.addItem (item);
    fitSegments.onChange = [this] (int index) { if (onCanvasBgFitChanged) onCanvasBgFitChanged (index); };
    addControl (fitSegments);

    addRowLabel (dimLabel, "Dim");
    dimSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    dimSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // setCanvasBackdrop clamps to the same 0 to 0.8, so the two limits have to change together.
    dimSlider.setRange (0.0, 0.8, 0.05);
    dimSlider.onValueChange = [this] { if (onCanvasBgDimChanged) onCanvasBgDimChanged ((float) dimSlider.getValue()); };
    addControl (dimSlider);

    addRowLabel (vizLabel, "Visualizer");
    // JUCE keeps combo id 0 for "nothing selected", so "Per widget" takes 1 and the map with index
    // i gets id i + 2.
    colorMapCombo.addItem ("Per widget", 1);
    colorMapCombo.addItemList (getColorMapNames(), 2);
    colorMapCombo.setSelectedId (1, juce::dontSendNotification);
    colorMapCombo.onChange = [this]
    {
        // "Per widget" is a choice too (-1): every widget keeps its own map from then on.
        const auto id = colorMapCombo.getSelectedId();
        // Id 1 becomes -1, id 2 becomes map 0, and the last id, numColorMaps + 1, becomes map
        // numColorMaps - 1. An id of 0 is not reported.
        if (id >= 1 && id <= 1 + numColorMaps && onVizColorMapChanged)
            onVizColorMapChanged (id == 1 ? -1 : id - 2);
    };
    addControl (colorMapCombo);

    addRowLabel (glowLabel, "Glow");
    glowSegments.setCompactStyle (false);
    // "On" has to stay at index 1: the callback, layoutThemePage and showThemePage all test for
    // that number.
    glowSegments.addItem ("Off");
    glowSegments.addItem ("On");
    glowSegments.setSelectedIndex (1, false);
    glowSegments.onChange = [this] (int index)
    {
        // The Amount row comes and goes inside the Visualizer card.
        relayout();
        if (onGlowEnabledChanged)
            onGlowEnabledChanged (index == 1);
    };
    addControl (glowSegments);

    addRowLabel (amountLabel, "Amount");
    amountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    amountSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amountSlider.setRange (0.2, 1.0, 0.05);
    amountSlider.setValue (1.0, juce::dontSendNotification);
    amountSlider.onValueChange = [this] { if (onGlowAmountChanged) onGlowAmountChanged ((float) amountSlider.getValue()); };
    addControl (amountSlider);
}

//==============================================================================
void OptionsPanel::layoutThemePage (OptionsLayout::Cursor& cur)
{
    using namespace OptionsLayout;

    // The row height depends on the width between the insets and on the cell count, so it is
    // worked out before the row is taken from the cursor. The returned cells are stored by the
    // callers and serve both painting and hit-testing, which keeps the two in step.
    const auto swatchRow = [&cur] (juce::Label& label, int numCells)
    {
        const auto width = juce::jmax (0, cur.getArea().getWidth() - 2 * rowInset);
        const auto row = cur.row (getSwatchRowHeight (width, numCells));
        label.setBounds (atLeft (row, 0, swatchLabelWidth, labelHeight));
        return getSwatchCells (row, numCells);
    };

    const auto labelled = [&cur] (juce::Label& label, juce::Component& control, int controlW)
    {
        const auto [l, c] = placeLabelAndControl (cur.row(), labelW, controlW);
        label.setBounds (l);
        control.setBounds (c);
    };

    cur.beginSection ("Appearance");
    labelled (modeLabel, modeSegments, 150);

    // The extra last cell is the "+" button: with 8 presets there are 9 cells, 0 to 7 for colours
    // and 8 for adding. Loops over the presets must therefore stop at accentPresets.size().
    accentPresetRects = swatchRow (accentLabel, (int) accentPresets.size() + 1);
    addAccentRect = accentPresetRects.back();

    // With nothing saved the row is left out and savedAccentRects is not reset here. Painting and
    // pressing also stop at savedAccents.size(), so leftover cells are neither drawn nor hit.
    if (! savedAccents.empty())
        savedAccentRects = swatchRow (savedLabel, (int) savedAccents.size());

    accentHint.setBounds (cur.plainRow (18));
    backdropRects = swatchRow (backdropLabel, (int) backdropColours.size());

    {
        const auto row = cur.row();
        // Label and buttons need 316 pixels (96 + 220). In a row of 300 the shortfall is 16, so
        // both buttons move 8 to the left; from 316 up the shift is 0.
        const auto shift = juce::jmax (0, labelW + 220 - row.getWidth()) / 2;
        const auto y = row.getY() + 13;
        pictureLabel.setBounds (row.getX(), y, labelW, labelHeight);
        // As high as the page's other buttons, centred on the label.
        const auto buttonY = y + (labelHeight - controlHeight) / 2;
        chooseBackdropButton.setBounds (row.getX() + 96 - shift, buttonY, 110, controlHeight);
        removeBackdropButton.setBounds (row.getX() + 212 - shift, buttonY, 104, controlHeight);
    }

    // showThemePage tests the same condition. If the two differed, Fit and Dim could be visible at
    // old bounds, or a blank row could appear.
    if (backdropPicture.isNotEmpty())
    {
        labelled (fitLabel, fitSegments, 240);
        labelled (dimLabel, dimSlider, 220);
    }
    cur.endSection();

    cur.beginSection ("Visualizer");
    labelled (vizLabel, colorMapCombo, 220);
    labelled (glowLabel, glowSegments, 120);
    // The same pairing holds for the Amount row, which showThemePage shows for the same index.
    if (glowSegments.getSelectedIndex() == 1)
        labelled (amountLabel, amountSlider, 220);
    cur.endSection();
}

// Visibility follows the state that layoutThemePage reads: the saved list, the picture path and
// the glow choice. The remove button is the exception, since its place is always laid out but it
// shows only while there is a picture.
void OptionsPanel::showThemePage (bool current)
{
    for (auto* c : std::initializer_list<juce::Component*> { &modeLabel, &modeSegments, &accentLabel, &accentHint,
                                                             &backdropLabel, &pictureLabel, &chooseBackdropButton,
                                                             &vizLabel, &colorMapCombo, &glowLabel, &glowSegments })
        c->setVisible (current);

    savedLabel.setVisible (current && ! savedAccents.empty());

    const auto picture = current && backdropPicture.isNotEmpty();
    for (auto* c : std::initializer_list<juce::Component*> { &removeBackdropButton, &fitLabel, &fitSegments, &dimLabel, &dimSlider })
        c->setVisible (picture);

    const auto amount = current && glowSegments.getSelectedIndex() == 1;
    amountLabel.setVisible (amount);
    amountSlider.setVisible (amount);
}

//==============================================================================
void OptionsPanel::drawSwatch (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, bool selected, bool outlined)
{
    g.setColour (c);
    g.fillRoundedRectangle (r, 6.0f);

    if (outlined)
    {
        g.setColour (ThemePalette::textMuted.withAlpha ((juce::uint8) 0x73));
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    // Two rings lie outside the swatch: one in the background colour, centred 1.5 pixels out,
    // forms a gap, and one in the swatch's colour, centred 3 pixels out, marks the choice. Drawn
    // second, the coloured ring keeps its full 2-pixel width where they overlap. The mark reaches
    // 4 pixels past the cell.
    if (selected)
    {
        g.setColour (ThemePalette::background);
        g.drawRoundedRectangle (r.expanded (1.5f), 7.0f, 2.0f);
        g.setColour (c);
        g.drawRoundedRectangle (r.expanded (3.0f), 8.0f, 2.0f);
    }
}

void OptionsPanel::paintSwatches (juce::Graphics& g)
{
    // Before the first layout there are no cells, and the "+" cell has no place yet either.
    if (accentPresetRects.empty())
        return;

    // Taking the smaller size leaves out the "+" cell, which is drawn separately below: 8 colours
    // and 9 cells give 8 swatches.
    const auto presetCells = juce::jmin (accentPresets.size(), accentPresetRects.size());
    for (size_t i = 0; i < presetCells; ++i)
        drawSwatch (g, accentPresetRects[i].toFloat(), juce::Colour (accentPresets[i]),
                    accentPresets[i] == currentAccent, accentPresets[i] == white);

    // Both sizes are checked because the list can change before the next layout renews the cells.
    for (size_t j = 0; j < savedAccentRects.size() && j < savedAccents.size(); ++j)
        drawSwatch (g, savedAccentRects[j].toFloat(), juce::Colour (savedAccents[j]),
                    savedAccents[j] == currentAccent, savedAccents[j] == white);

    {
        const auto r = addAccentRect.toFloat();
        juce::Path outline, dashed;
        outline.addRoundedRectangle (r, 6.0f);
        const float dashes[] = { 3.0f, 3.0f };
        // The pattern is 3 pixels on and 3 off. createDashedStroke yields the outline of the
        // dashes as a shape, which is why it is filled and not stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (ThemePalette::textMuted.withAlpha ((juce::uint8) 0x99));
        g.fillPath (dashed);

        const auto centre = r.getCentre();
        g.setColour (ThemePalette::textDim);
        g.drawLine (centre.x - 5.0f, centre.y, centre.x + 5.0f, centre.y, 1.4f);
        g.drawLine (centre.x, centre.y - 5.0f, centre.x, centre.y + 5.0f, 1.4f);
    }

    for (size_t k = 0; k < backdropRects.size() && k < backdropColours.size(); ++k)
    {
        const auto argb = backdropColours[k];
        const auto r = backdropRects[k].toFloat();
        // Transparent would paint nothing, so 0 is drawn in the app background colour. A
        // selectedBackdrop of -1 matches no cell and leaves all of them unmarked.
        drawSwatch (g, r, argb == 0 ? ThemePalette::appBackground : juce::Colour (argb), (int) k == selectedBackdrop, true);

        if (argb == 0)
        {
            g.setColour (ThemePalette::textMuted.withAlpha ((juce::uint8) 0xB2));
            g.drawLine (r.getX() + 5.0f, r.getBottom() - 5.0f, r.getRight() - 5.0f, r.getY() + 5.0f, 1.0f);
        }
    }
}

void OptionsPanel::handleThemePress (const juce::MouseEvent& e)
{
    // The cells were laid out in the coordinates of content, so the press is converted from
    // whichever component received it before any test.
    const auto p = e.getEventRelativeTo (&content).getPosition();
    const auto presetCells = juce::jmin (accentPresets.size(), accentPresetRects.size());

    for (size_t i = 0; i < presetCells; ++i)
    {
        if (accentPresetRects[i].contains (p))
        {
            // The new colour is stored and the repaint requested before the callback runs, so code
            // called from there already finds the panel up to date.
            currentAccent = accentPresets[i];
            content.repaint();
            if (onAccentColourChanged)
                onAccentColourChanged (currentAccent);
            return;
        }
    }

    if (! addAccentRect.isEmpty() && addAccentRect.contains (p))
    {
        openAccentSelector();
        return;
    }

    for (size_t j = 0; j < savedAccentRects.size() && j < savedAccents.size(); ++j)
    {
        if (! savedAccentRects[j].contains (p))
            continue;

        // A menu press must not choose the colour as well, so the two cases exclude each other.
        if (e.mods.isPopupMenu())
        {
            showSavedAccentMenu ((int) j);
        }
        else
        {
            currentAccent = savedAccents[j];
            content.repaint();
            if (onAccentColourChanged)
                onAccentColourChanged (currentAccent);
        }
        return;
    }

    for (size_t k = 0; k < backdropRects.size() && k < backdropColours.size(); ++k)
    {
        if (backdropRects[k].contains (p))
        {
            selectedBackdrop = (int) k;
            content.repaint();
            if (onCanvasBgColourChanged)
                onCanvasBgColourChanged (backdropColours[k]);
            return;
        }
    }
}

void OptionsPanel::showSavedAccentMenu (int index)
{
    juce::PopupMenu menu;
    menu.addItem (removeFromSavedId, "Remove from saved");

    // The menu returns at once and answers later, by which time the panel may be gone; the
    // SafePointer then reads as null.
    juce::Component::SafePointer<OptionsPanel> safeThis (this);
    withLookAndFeelOf (menu, *this).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safeThis, index] (int result)
    {
        if (safeThis == nullptr || result != removeFromSavedId)
            return;

        // The list may have changed while the menu was open.
        auto& saved = safeThis->savedAccents;
        if (index < 0 || index >= (int) saved.size())
            return;

        saved.erase (saved.begin() + index);
        if (safeThis->onSavedAccentsChanged)
            safeThis->onSavedAccentsChanged (saved);
        // Laid out again before painting, because removing the last saved colour also removes its
        // row.
        safeThis->resized();
        safeThis->repaint();
    });
}

void OptionsPanel::openAccentSelector()
{
    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showSliders
                                                            | juce::ColourSelector::showColourspace);
    // Set silently and before the panel listens, so that merely opening the selector does not
    // count as a change of accent.
    selector->setCurrentColour (juce::Colour (currentAccent), juce::dontSendNotification);
    selector->setSize (280, 300);
    selector->setColour (juce::ColourSelector::backgroundColourId, ThemePalette::overlayBackground);
    selector->setColour (juce::ColourSelector::labelTextColourId, ThemePalette::text);
    // The change listener follows the colour while the selector is open; the component listener
    // reports its deletion, which is when the accent gets saved.
    selector->addChangeListener (this);
    selector->addComponentListener (this);
    // Taken before std::move empties the unique_ptr. The call-out box owns the selector from then
    // on, and this is only a reference to it.
    colourSelector = selector.get();

    // With no parent component given, the box is placed on the desktop, so the target area must be
    // in screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (selector), content.localAreaToGlobal (addAccentRect), nullptr);
}

// Saving waits until the selector is deleted, so at most one colour is added per opening and not
// every shade passed while dragging.
void OptionsPanel::componentBeingDeleted (juce::Component&)
{
    // The panel listens to no component but the accent selector: its call-out has closed.
    addAccentToSaved();
}

void OptionsPanel::addAccentToSaved()
{
    // A known colour changes nothing and triggers no callback, so repeated calls do no harm and
    // the saved list gains no duplicate.
    if (listHolds (accentPresets, currentAccent) || listHolds (savedAccents, currentAccent))
        return;

    // New colours go to the front, so a list over maxSavedAccents loses the entry at its end. The
    // callback below receives the list already trimmed.
    savedAccents.insert (savedAccents.begin(), currentAccent);
    if ((int) savedAccents.size() > maxSavedAccents)
        savedAccents.resize ((size_t) maxSavedAccents);

    if (onSavedAccentsChanged)
        onSavedAccentsChanged (savedAccents);
    // The first saved colour brings in a whole new row, so a repaint alone would not be enough.
    resized();
    repaint();
}

void OptionsPanel::chooseBackdropPicture()
{
    // Held in a member because launchAsync returns immediately, and the chooser has to live until
    // the dialog has answered.
    backdropChooser = std::make_unique<juce::FileChooser> ("Choose a backdrop picture", juce::File(),
                                                           "*.png;*.jpg;*.jpeg;*.gif;*.bmp", true);

    juce::Component::SafePointer<OptionsPanel> safeThis (this);
    backdropChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safeThis] (const juce::FileChooser& chooser)
    {
        if (safeThis == nullptr)
            return;

        const auto file = chooser.getResult();
        // Cancelling gives an empty result; the current picture then stays and nothing is
        // reported.
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return;

        // Stored before relayout, which makes room for the Fit and Dim rows only when this path is
        // not empty.
        safeThis->backdropPicture = file.getFullPathName();
        if (safeThis->onCanvasBgImageChanged)
            safeThis->onCanvasBgImageChanged (safeThis->backdropPicture);
        safeThis->relayout();
    });
}

//==============================================================================
void OptionsPanel::setTheme (int mode, juce::uint32 accent)
{
    // A mode outside the items goes to the nearest one: with two items, 5 becomes 1 and -1 becomes
    // 0. The inner jmax keeps the upper limit from dropping below 0 when there are no items.
    modeSegments.setSelectedIndex (juce::jlimit (0, juce::jmax (0, modeSegments.getNumItems() - 1), mode), false);
    // Saved accents should be set before this. With that list still empty, a custom accent would
    // be taken as new and reported through onSavedAccentsChanged as the only saved one.
    currentAccent = accent;

    // An accent that is neither a preset nor saved yet is saved now, as a custom pick would be.
    addAccentToSaved();
    repaint();
    content.repaint();
}

void OptionsPanel::setSavedAccents (const std::vector<juce::uint32>& accents)
{
    // Copies at most maxSavedAccents entries from the front, and never reads past the end of a
    // shorter list. onSavedAccentsChanged is not called, so loading a stored list is not reported
    // back as a change.
    savedAccents.assign (accents.begin(), accents.begin() + (std::ptrdiff_t) juce::jmin (accents.size(), (size_t) maxSavedAccents));
    resized();
    repaint();
}

void OptionsPanel::setCanvasBgColour (juce::uint32 argb)
{
    // Stays -1 for a colour outside the presets, so that no swatch is marked.
    selectedBackdrop = -1;
    for (size_t k = 0; k < backdropColours.size(); ++k)
        if (backdropColours[k] == argb)
            selectedBackdrop = (int) k;

    content.repaint();
}

void OptionsPanel::setCanvasBackdrop (const juce::String& path, int fit, float dim)
{
    backdropPicture = path;
    fitSegments.setSelectedIndex (juce::jlimit (0, 3, fit), false);
    // The finite test comes first because jlimit would let a NaN through: its comparisons are all
    // false. The slider then snaps to its 0.05 steps, so 0.33 becomes 0.35.
    dimSlider.setValue (std::isfinite (dim) ? juce::jlimit (0.0f, 0.8f, dim) : 0.0f, juce::dontSendNotification);
    relayout();
}

void OptionsPanel::setVizColorMap (int index)
{
    // Reverses the mapping of the combo's onChange: map 3 selects id 5, and an index below 0 or
    // past the last map selects "Per widget".
    colorMapCombo.setSelectedId (index < 0 || index >= numColorMaps ? 1 : index + 2, juce::dontSendNotification);
}

void OptionsPanel::setGlow (bool on, float amount)
{
    glowSegments.setSelectedIndex (on ? 1 : 0, false);
    // The slider limits the value to its own range, so an amount of 0 shows as 0.2.
    amountSlider.setValue (amount, juce::dontSendNotification);
}
