/*
 * Builds, lays out and paints a single row of editing controls, and turns clicks, typed sizes and
 * menu choices into calls on the owner's callbacks. The owner's setters and the user's actions
 * write the same stored state, but only the user's path reports it. A typed or nudged size goes
 * through applyWindowSizeField, which fits it to the limits and the ratio, stores it, writes it
 * back to both fields and then reports it. The two number fields come and go with the bar's
 * visibility, so layout and refresh code checks them for null.
 */
#include "canvas/EditBar.h"

#include "ui/FontRegistry.h"
#include "ui/KeyFocus.h"
#include "ui/ThemePalette.h"

namespace
{
    constexpr int sideMargin = 12;
    constexpr int controlHeight = 30, captionHeight = 14;
    constexpr int toolWidth = 27, toolHeight = 24;
    constexpr int arrangeGroupWidth = 147;
    constexpr int minAddWidgetWidth = 120, minSnapWidth = 64, minRatioWidth = 72;
    constexpr int fieldWidth = 52, fieldHeight = 26, timesSize = 14;
    // Caption 30, gap 4, width field 52, times sign 14 and height field 52 make 152 pixels.
    // resized places the same pieces in the same order, so the sum and the layout have to change
    // together.
    constexpr int sizeSectionWidth = 30 + 4 + fieldWidth + timesSize + fieldWidth;
    // Five digits let up to 99999 be typed; the field does not check the range,
    // applyWindowSizeField does.
    constexpr int maxFieldChars = 5;
    constexpr int minGridPx = 8, maxGridPx = 48, defaultGridPx = 24;
    constexpr float groupCorner = 6.0f, toolCorner = 5.0f;

    // The position in this list is the tool's kind, which picks both its glyph and its callback. A
    // sixth entry would also need a sixth offset in resized, and paint draws the group's separator
    // only when there are exactly five buttons.
    const char* const toolTips[] = { "Align left", "Align centres", "Align right",
                                     "Distribute horizontally", "Distribute vertically" };

    juce::Font captionFont()
    {
        auto font = getNoteFont (10.0f, 500);
        // The factor is a proportion of the font height, so at height 10 it adds about 1.4 pixels
        // between letters.
        font.setExtraKerningFactor (0.14f);
        return font;
    }

    juce::Font valueFont()
    {
        return getNoteFont (11.5f, 400);
    }

    // Allows for floating-point rounding and no more: 9.0 / 16.0 matches 0.5625, but 1.78 does not
    // match 16.0 / 9.0.
    bool sameRatio (double a, double b) noexcept
    {
        return juce::approximatelyEqual (a, b);
    }

    // Acts on whichever component holds the focus, which need not be a field of this bar, and does
    // nothing when none does.
    void giveAwayFocus()
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    }
}

// The free entry has to stay first, because the menu draws its separator after row 0. Its 0.0 is
// what the r > 0.0 tests in applyWindowSizeField read as no lock.
const std::array<EditBar::RatioChoice, 6> EditBar::ratioChoices { {
    { "Free", 0.0 },
    { "16:9", 16.0 / 9.0 },
    { "9:16", 0.5625 },
    { "1:1", 1.0 },
    { "4:5", 0.8 },
    { "4:3", 4.0 / 3.0 },
} };

//==============================================================================
EditBar::ToolButton::ToolButton (int k, const juce::String& tooltip) : juce::Button ({}), kind (k)
{
    setTooltip (tooltip);
}

void EditBar::ToolButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using namespace ThemePalette;
    const auto bw = (float) getWidth(), bh = (float) getHeight();

    if (highlighted || down)
    {
        g.setColour (selectedBackground.withAlpha (down ? 0.9f : 0.5f));
        // The highlight is inset by one pixel on each side; the max keeps its size from going
        // negative on a button narrower or lower than 2 pixels.
        g.fillRoundedRectangle (1.0f, 1.0f, std::max (bw - 2.0f, 0.0f), std::max (bh - 2.0f, 0.0f), toolCorner);
    }

    // Top left of a 13 by 10 glyph box centred in the button. For a 27 by 24 button both come to
    // 7: 13.5 - 6.5 and 12 - 5.
    const auto gx = bw / 2.0f - 6.5f, gy = bh / 2.0f - 5.0f;
    g.setColour (icon);

    switch (kind)
    {
        case 0:
            g.fillRect (gx, gy, 2.0f, 10.0f);
            g.fillRect (gx + 2.0f, gy, 8.0f, 3.0f);
            g.fillRect (gx + 2.0f, gy + 5.0f, 5.0f, 3.0f);
            break;

        case 1:
            g.fillRect (gx + 5.5f, gy, 2.0f, 10.0f);
            // The axis is already drawn in the icon colour; only the two bars are dimmed. The axis
            // spans 5.5 to 7.5 and the bars 1 to 12 and 3 to 10, so all three share the middle
            // 6.5.
            g.setColour (textDim);
            g.fillRect (gx + 1.0f, gy + 1.0f, 11.0f, 3.0f);
            g.fillRect (gx + 3.0f, gy + 6.0f, 7.0f, 3.0f);
            break;

        case 2:
            g.fillRect (gx + 11.0f, gy, 2.0f, 10.0f);
            g.fillRect (gx + 3.0f, gy, 8.0f, 3.0f);
            g.fillRect (gx + 6.0f, gy + 5.0f, 5.0f, 3.0f);
            break;

        case 3:
            for (float dx : { 0.0f, 5.0f, 10.0f })
                g.fillRect (gx + dx, gy + 2.0f, 3.0f, 6.0f);
            break;

        case 4:
        {
            // Three stacked bars are 8 wide and 13 high, which does not fit the common glyph box,
            // so this glyph is centred from its own origin.
            const auto x0 = bw / 2.0f - 4.0f, y0 = bh / 2.0f - 6.5f;
            for (float dy : { 0.0f, 5.0f, 10.0f })
                g.fillRect (x0, y0 + dy, 8.0f, 3.0f);
            break;
        }

        default:
            break;
    }
}

//==============================================================================
bool EditBar::NumberField::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // With a handler set, the arrows are consumed by returning true and never reach the text
    // editor's caret movement. Without one they fall through to the editor like other keys.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && onNudge != nullptr)
    {
        const auto step = key.getModifiers().isShiftDown() ? 10 : 1;
        onNudge (code == juce::KeyPress::upKey ? step : -step);
        return true;
    }

    return juce::TextEditor::keyPressed (key);
}

//==============================================================================
EditBar::EditBar()
{
    setUpCaption (arrangeCaption, "ARRANGE");

    for (int kind = 0; kind < (int) std::size (toolTips); ++kind)
    {
        auto button = std::make_unique<ToolButton> (kind, toolTips[kind]);
        button->onClick = [this, kind]
        {
            // Kinds 0 to 2 go out unchanged as align modes. Kinds 3 and 4 become axis 0 and 1 by
            // subtracting 3.
            if (kind <= 2)
            {
                if (onAlign)
                    onAlign (kind);
            }
            else if (onDistribute)
            {
                onDistribute (kind - 3);
            }
        };
        addAndMakeVisible (*button);
        toolButtons.push_back (std::move (button));
    }

    tidyUpButton.setStyle (buttonStyleField);
    tidyUpButton.setCompact();
    tidyUpButton.setIcon (iconGrid);
    tidyUpButton.setTooltip ("Auto-arrange into a balanced grid");
    tidyUpButton.onClick = [this]
    {
        if (onTidyUp)
            onTidyUp();
    };
    addAndMakeVisible (tidyUpButton);

    snapButton.setStyle (buttonStyleField);
    snapButton.setCompact();
    snapButton.setIcon (iconLattice);
    snapButton.setTooltip ("Snap to grid + alignment guides");
    // Gives the button the style that belongs to the initial state; the click handler goes through
    // the same setter, so style and flag stay in step.
    setSnapOn (true);
    snapButton.onClick = [this]
    {
        // The flag flips before the callback, so an owner that asks isSnapOn from inside it gets
        // the new state.
        setSnapOn (! snapOn);
        if (onSnapChanged)
            onSnapChanged (snapOn);
    };
    addAndMakeVisible (snapButton);

    setUpCaption (gridCaption, "GRID");
    gridSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gridSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gridSlider.setRange (minGridPx, maxGridPx, 1.0);
    // Set silently and before the change handler exists, so the value label has to be given its
    // first text separately below.
    gridSlider.setValue (defaultGridPx, juce::dontSendNotification);
    gridSlider.onValueChange = [this]
    {
        const auto px = juce::roundToInt (gridSlider.getValue());
        gridValueLabel.setText (juce::String (px) + "px", juce::dontSendNotification);
        if (onGridSizeChanged)
            onGridSizeChanged (px);
    };
    addAndMakeVisible (gridSlider);

    gridValueLabel.setText (juce::String (defaultGridPx) + "px", juce::dontSendNotification);
    gridValueLabel.setColour (juce::Label::textColourId, ThemePalette::textFaint);
    gridValueLabel.setFont (valueFont());
    addAndMakeVisible (gridValueLabel);

    addWidgetButton.setStyle (buttonStyleField);
    addWidgetButton.setCompact();
    addWidgetButton.setIcon (iconPlus);
    addWidgetButton.setTooltip ("Add a widget");
    addWidgetButton.onClick = [this]
    {
        if (onAddWidget)
            onAddWidget();
    };
    addAndMakeVisible (addWidgetButton);

    setUpCaption (ratioCaption, "RATIO");
    ratioButton.setStyle (buttonStyleField);
    ratioButton.setCompact();
    ratioButton.setShowsDropdownArrow();
    ratioButton.setTooltip (juce::String::fromUTF8 ("Lock the window's shape so it always resizes in this aspect ratio "
                                                    "\xe2\x80\x94 drag it to whatever size suits your screen and "
                                                    "recordings stay in format."));
    ratioButton.onClick = [this] { showRatioMenu(); };
    addAndMakeVisible (ratioButton);

    setUpCaption (sizeCaption, "SIZE");
    timesLabel.setText (juce::String::fromUTF8 ("\xc3\x97"), juce::dontSendNotification);
    timesLabel.setColour (juce::Label::textColourId, ThemePalette::textFaint);
    timesLabel.setFont (valueFont());
    timesLabel.setJustificationType (juce::Justification::centred);
    timesLabel.setBorderSize ({});
    addAndMakeVisible (timesLabel);
}

EditBar::~EditBar() = default;

// Makes both fields together, so a null test on widthField answers for the pair. They are filled
// from the stored size, and the closing resized gives them bounds, or hides them when the size
// section has no room.
void EditBar::makeNumberFields()
{
    if (widthField != nullptr)
        return;

    widthField = std::make_unique<NumberField>();
    heightField = std::make_unique<NumberField>();
    setUpNumberField (*widthField, true);
    setUpNumberField (*heightField, false);
    setWindowSizeFields (true);
    resized();
}

void EditBar::visibilityChanged()
{
    if (isVisible())
    {
        makeNumberFields();
        return;
    }

    // Not at once: a field's own key or focus callback may be what hid the bar.
    juce::Component::SafePointer<EditBar> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        // By the time the message runs the bar may have been deleted or shown again. A bar shown
        // again keeps its fields, since makeNumberFields returns early when they exist.
        if (safe != nullptr && ! safe->isVisible())
        {
            safe->widthField.reset();
            safe->heightField.reset();
        }
    });
}

void EditBar::setUpCaption (juce::Label& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, ThemePalette::textFaint);
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setFont (captionFont());
    caption.setBorderSize ({});
    // Lets clicks on a caption go to the component behind it.
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);
}

// Both fields share this setup; isWidth is captured by the handlers so that applyWindowSizeField
// knows which side leads when a ratio is locked.
void EditBar::setUpNumberField (NumberField& field, bool isWidth)
{
    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setJustification (juce::Justification::centred);
    field.setInputRestrictions (maxFieldChars, "0123456789");
    field.setSelectAllWhenFocused (true);
    field.setFont (valueFont());
    field.setTooltip (juce::String::fromUTF8 ("Window size, including the title bar \xe2\x80\x94 the rect a video take "
                                              "records. With a ratio locked the other side follows. Up/Down nudges, "
                                              "Shift+Up/Down by 10."));

    field.onReturnKey = [this, isWidth]
    {
        applyWindowSizeField (isWidth);
        giveAwayFocus();
    };
    field.onEscapeKey = [this]
    {
        // Puts the stored size back, so that the apply caused by losing the focus reads that size
        // and not the abandoned text.
        setWindowSizeFields (true);
        giveAwayFocus();
    };
    field.onFocusLost = [this, isWidth] { applyWindowSizeField (isWidth); };
    // Works from the text in the field, so a nudge also takes in digits not yet applied. A result
    // below 0 is written as 0, which applyWindowSizeField treats as no entry: 5 nudged by -10
    // brings back the stored size. The captured field owns this handler, so the reference lasts as
    // long as it is needed.
    field.onNudge = [this, isWidth, &field] (int delta)
    {
        const auto value = field.getText().getIntValue() + delta;
        field.setText (juce::String (value > 0 ? value : 0), false);
        applyWindowSizeField (isWidth);
    };

    addAndMakeVisible (field);
}

//==============================================================================
void EditBar::setSections (bool arrange, bool labels, bool grid)
{
    if (arrange == showArrange && labels == showButtonLabels && grid == showGrid)
        return;

    showArrange = arrange;
    showButtonLabels = labels;
    showGrid = grid;

    // Only the caption goes with this flag; the five tools stay, and resized closes up the 64
    // pixels the caption and its gap took.
    arrangeCaption.setVisible (showArrange);
    for (auto* c : { (juce::Component*) &gridCaption, (juce::Component*) &gridSlider, (juce::Component*) &gridValueLabel })
        c->setVisible (showGrid);

    for (auto* b : { &tidyUpButton, &snapButton, &addWidgetButton })
    {
        b->setIconOnly (! showButtonLabels);
        b->repaint();
    }

    // Comes last because the layout reads the section flags and the preferred widths of the
    // buttons changed above.
    resized();
}

// Minimums below 1 become 1, and a maximum below its minimum is raised to it, so the jlimit calls
// get a valid range. The stored size is not refitted here; new limits take effect at the next
// applyWindowSizeField.
void EditBar::setWindowSizeLimits (int minW, int minH, int maxW, int maxH)
{
    minWidth = minW < 2 ? 1 : minW;
    minHeight = minH < 2 ? 1 : minH;
    maxWidth = std::max (maxW, minWidth);
    maxHeight = std::max (maxH, minHeight);
}

// Stores the owner's size as given, without fitting it to limits or ratio. A field being typed in
// keeps its text while the stored size changes beneath it.
void EditBar::setWindowSize (int w, int h)
{
    if (w == windowWidth && h == windowHeight)
        return;

    windowWidth = w;
    windowHeight = h;
    setWindowSizeFields (false);
}

// Changes the lock and its label only. The window size stays as it is until a size is next
// applied.
void EditBar::setAspectRatio (double ratio)
{
    if (sameRatio (ratio, aspectRatio))
        return;

    aspectRatio = ratio;
    refreshRatioLabel();
}

void EditBar::setPaletteOpen (bool open)
{
    addWidgetButton.setStyle (open ? buttonStylePrimary : buttonStyleField);
    addWidgetButton.repaint();
}

void EditBar::setSnapOn (bool on)
{
    snapOn = on;
    snapButton.setStyle (on ? buttonStyleAccent : buttonStyleField);
    snapButton.repaint();
}

void EditBar::setWindowSizeFields (bool force)
{
    if (widthField == nullptr)
        return;   // made with the size in them

    if (force || ! widthField->hasKeyboardFocus (true))
        widthField->setText (juce::String (windowWidth), false);
    if (force || ! heightField->hasKeyboardFocus (true))
        heightField->setText (juce::String (windowHeight), false);
}

// Looks the label up by value, so a ratio that matches no row is shown as Free.
void EditBar::refreshRatioLabel()
{
    juce::String text ("Free");
    for (const auto& choice : ratioChoices)
    {
        if (sameRatio (choice.ratio, aspectRatio))
        {
            text = choice.label;
            break;
        }
    }

    if (ratioButton.getButtonText() != text)
    {
        ratioButton.setButtonText (text);
        ratioButton.repaint();
    }
}

void EditBar::applyWindowSizeField (bool isWidth)
{
    const auto r = aspectRatio;
    const auto typedW = widthField != nullptr ? widthField->getText().getIntValue() : 0;
    const auto typedH = heightField != nullptr ? heightField->getText().getIntValue() : 0;
    // An empty field or a 0 reads as 0 and falls back to the stored size, so clearing a field and
    // leaving it restores the old number.
    auto w = typedW > 0 ? typedW : windowWidth;
    auto h = typedH > 0 ? typedH : windowHeight;

    if (isWidth)
    {
        w = juce::jlimit (minWidth, maxWidth, w);
        // The edited side is limited first and the other follows from it: at 16:9 a width of 1600
        // gives a height of 900.
        if (r > 0.0)
            h = juce::roundToInt (w / r);
    }
    else
    {
        h = juce::jlimit (minHeight, maxHeight, h);
        if (r > 0.0)
            w = juce::roundToInt (h * r);
    }

    // The side that followed may now be over its maximum, so it is capped and the edited side is
    // worked out again. With limits of 4096 and a 9:16 lock, a width of 3000 asks for a height of
    // 5333; the height becomes 4096 and the width 2304.
    if (r > 0.0)
    {
        if (w > maxWidth)
        {
            w = maxWidth;
            h = juce::roundToInt (maxWidth / r);
        }
        if (h > maxHeight)
        {
            h = maxHeight;
            w = juce::roundToInt (maxHeight * r);
        }
    }

    // The limits have the last word, over the ratio too, so the stored and reported size lies
    // within them.
    windowWidth = juce::jlimit (minWidth, maxWidth, w);
    windowHeight = juce::jlimit (minHeight, maxHeight, h);
    // Forced, because the edited field may still have the focus and has to show the fitted number.
    // Done before the callback, so the owner finds fields and getters already agreeing.
    setWindowSizeFields (true);

    if (onWindowSizeChanged)
        onWindowSizeChanged (windowWidth, windowHeight);
}

juce::PopupMenu EditBar::createRatioMenu() const
{
    juce::PopupMenu menu;
    for (size_t i = 0; i < ratioChoices.size(); ++i)
    {
        const auto& choice = ratioChoices[i];
        // Ids start at 1 because a popup menu returns 0 when it is dismissed without a choice.
        menu.addItem ((int) i + 1, choice.label, true, sameRatio (choice.ratio, aspectRatio));
        if (i == 0)
            menu.addSeparator();
    }
    return menu;
}

void EditBar::selectRatio (int itemId)
{
    // Catches the 0 of a dismissed menu as well as ids past the last row. Choosing the ratio
    // already in force is also dropped below, so the owner hears of real changes only.
    if (itemId < 1 || itemId > (int) ratioChoices.size())
        return;

    const auto ratio = ratioChoices[(size_t) itemId - 1].ratio;
    if (sameRatio (ratio, aspectRatio))
        return;

    aspectRatio = ratio;
    refreshRatioLabel();
    if (onRatioChanged)
        onRatioChanged (ratio);
}

void EditBar::showRatioMenu()
{
    // The menu's answer arrives later, when the bar may no longer exist.
    juce::Component::SafePointer<EditBar> safe (this);
    showMenuReturningFocus (createRatioMenu(), juce::PopupMenu::Options().withTargetComponent (&ratioButton), *this,
                                     [safe] (int id)
                                     {
                                         if (safe != nullptr)
                                             safe->selectRatio (id);
                                     });
}

//==============================================================================
void EditBar::resized()
{
    // Lays out from left to right with x as the next free position and room as the width still
    // unclaimed. room stops at 0 while x keeps moving on, so controls that no longer fit still
    // land one after another.
    const auto w = getWidth(), h = getHeight();
    auto room = std::max (w - 2 * sideMargin, 0);
    auto x = sideMargin;

    // A control that does not fit the room left is centred on it.
    const auto placeAt = [&room] (int left, int width) { return room >= width ? left : left + (room - width) / 2; };

    const auto place = [&] (juce::Component& c, int width, int height)
    {
        c.setBounds (placeAt (x, width), (h - height) / 2, width, height);
        x += width;
        room = std::max (room - width, 0);
    };

    const auto gap = [&] (int px)
    {
        x += px;
        room = std::max (room - px, 0);
    };

    {
        // Placed before the rest so that it gets the right end whatever the others need. In a bar
        // 1000 wide, room is 976; a button of 120 spans 868 to 988, and 846 is left after its gap
        // of 10.
        auto addW = addWidgetButton.getPreferredWidth();
        if (showButtonLabels)
            addW = std::max (addW, minAddWidgetWidth);
        const auto right = sideMargin + room;
        addWidgetButton.setBounds (room >= addW ? right - addW : sideMargin + (room - addW) / 2,
                                   (h - controlHeight) / 2, addW, controlHeight);
        room = std::max (room - addW - 10, 0);
    }

    if (showArrange)
    {
        place (arrangeCaption, 60, captionHeight);
        gap (4);
    }

    arrangeGroupBounds = { placeAt (x, arrangeGroupWidth), (h - controlHeight) / 2, arrangeGroupWidth, controlHeight };
    {
        const auto gx = arrangeGroupBounds.getX();
        // Each tool is 27 wide: three run from 3 to 84, the separator sits at 87, and the last two
        // run from 90 to 144, which leaves 3 at the right edge of the 147 wide group.
        const int offsets[] = { 3, 30, 57, 90, 117 };
        for (size_t i = 0; i < toolButtons.size(); ++i)
            toolButtons[i]->setBounds (gx + offsets[i], h / 2 - toolHeight / 2, toolWidth, toolHeight);
    }
    x += arrangeGroupWidth;
    room = std::max (room - arrangeGroupWidth, 0);
    gap (10);

    place (tidyUpButton, tidyUpButton.getPreferredWidth(), controlHeight);
    gap (10);

    place (snapButton, showButtonLabels ? std::max (snapButton.getPreferredWidth(), minSnapWidth)
                                        : snapButton.getPreferredWidth(), controlHeight);
    gap (10);

    if (showGrid)
    {
        place (gridCaption, 34, captionHeight);
        gap (2);
        place (gridSlider, 84, 20);
        gap (8);
        place (gridValueLabel, 38, 16);
        gap (10);
    }

    const auto ratioW = std::max (ratioButton.getPreferredWidth(), minRatioWidth);
    // The caption needs 38 plus a gap of 4 on top of the button, hence 42. It is the first to go
    // as room shrinks; the button follows when it no longer fits by itself.
    ratioCaption.setVisible (room >= ratioW + 42);
    if (ratioCaption.isVisible())
    {
        place (ratioCaption, 38, captionHeight);
        gap (4);
    }

    ratioButton.setVisible (room >= ratioW);
    if (ratioButton.isVisible())
    {
        place (ratioButton, ratioW, controlHeight);
        gap (10);
    }

    // True from 152 pixels up. The section is shown or hidden as a whole, so a field never appears
    // without its partner.
    const auto sizeShown = room > sizeSectionWidth - 1;
    for (auto* c : { (juce::Component*) &sizeCaption, (juce::Component*) widthField.get(),
                     (juce::Component*) &timesLabel, (juce::Component*) heightField.get() })
        if (c != nullptr)
            c->setVisible (sizeShown);

    if (sizeShown)
    {
        place (sizeCaption, 30, captionHeight);
        gap (4);
        // While the fields do not exist their width is still skipped, so the times sign stays
        // where it will be once they do.
        if (widthField != nullptr)
            place (*widthField, fieldWidth, fieldHeight);
        else
            gap (fieldWidth);
        place (timesLabel, timesSize, timesSize);
        if (heightField != nullptr)
            place (*heightField, fieldWidth, fieldHeight);
    }
}

void EditBar::lookAndFeelChanged()
{
    // The palette and the note font may have changed with the look: the texts take them again.
    for (auto* label : { &arrangeCaption, &gridCaption, &ratioCaption, &sizeCaption })
        label->setFont (captionFont());
    for (auto* label : { &gridValueLabel, &timesLabel })
        label->setFont (valueFont());
    // Text already in a field keeps the colour it was typed in unless told otherwise; the field's
    // own colour stays unset, so that it follows the look and feel.
    for (auto* field : { widthField.get(), heightField.get() })
    {
        // The fields are null while the bar is hidden; those made later take the current font in
        // setUpNumberField.
        if (field == nullptr)
            continue;
        field->applyFontToAllText (valueFont());
        field->applyColourToAllText (field->findColour (juce::TextEditor::textColourId), false);
    }
    for (auto* label : { &arrangeCaption, &gridCaption, &ratioCaption, &sizeCaption, &gridValueLabel, &timesLabel })
        label->setColour (juce::Label::textColourId, ThemePalette::textFaint);

    resized();
}

void EditBar::paint (juce::Graphics& g)
{
    using namespace ThemePalette;
    const auto w = getWidth(), h = getHeight();

    g.fillAll (barBackground);
    if (w > 0)
    {
        g.setColour (divider);
        g.fillRect (0, h - 1, w, 1);
    }

    const auto group = arrangeGroupBounds.toFloat();
    g.setColour (fieldBackground);
    g.fillRoundedRectangle (group, groupCorner);
    g.setColour (controlOutline);
    // The half-pixel inset centres the 1 pixel outline on whole pixels inside the group.
    g.drawRoundedRectangle (group.getX() + 0.5f, group.getY() + 0.5f, std::max (group.getWidth() - 1.0f, 0.0f),
                            std::max (group.getHeight() - 1.0f, 0.0f), groupCorner, 1.0f);

    if (toolButtons.size() == 5)
    {
        g.setColour (separator);
        // Hangs on the third button's right edge, in the gap between the align and distribute
        // tools, and is centred on the group's height.
        g.fillRect (toolButtons[2]->getRight() + 3, arrangeGroupBounds.getY() + arrangeGroupBounds.getHeight() / 2 - 7,
                    1, 14);
    }
}
