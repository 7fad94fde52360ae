/*
 * Shows audio sources as list rows and reports the user's toggles and gain changes to callbacks.
 * The list box asks the model for a component for each visible row; the model binds it to a row
 * number and copies the row's data into it. A click or slider move travels back through the bound
 * callbacks to the model, which changes its own row first and then calls out. The tick box and the
 * name area derive from one inner rectangle, so that they line up at different row sizes.
 */
#include "options/AudioSourceList.h"

#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

namespace
{
    constexpr int gainSliderMaxWidth = 120, sliderReserve = 130;
    constexpr double maxSourceGain = 1.5, unityGain = 1.0;
}

namespace OptionsListRows
{
    static juce::Rectangle<int> getInnerArea (int width, int height)
    {
        return { 6, 2, juce::jmax (0, width - 12), juce::jmax (0, height - 4) };
    }

    juce::Rectangle<int> getCheckBox (int width, int height)
    {
        const auto inner = getInnerArea (width, height);
        const auto s = juce::jmin (inner.getWidth(), inner.getHeight());
        // A 200 x 30 row has the inner area 188 x 26 at (6, 2), so the box is 20 x 20 at (9, 5).
        // The clamps keep a tiny row from giving negative sizes.
        return { inner.getX() + 3, inner.getY() + 3, juce::jmax (0, s - 6), juce::jmax (0, inner.getHeight() - 6) };
    }

    void drawCheckBox (juce::Graphics& g, juce::Rectangle<int> box, bool ticked, juce::Colour outline)
    {
        const auto b = box.toFloat();
        g.setColour (outline);
        g.drawRoundedRectangle (b, 1.0f, 1.4f);

        if (! ticked)
            return;

        juce::Path tick;
        tick.startNewSubPath (b.getX() + 0.20f * b.getWidth(), b.getY() + 0.52f * b.getHeight());
        tick.lineTo (b.getX() + 0.42f * b.getWidth(), b.getY() + 0.78f * b.getHeight());
        tick.lineTo (b.getX() + 0.82f * b.getWidth(), b.getY() + 0.24f * b.getHeight());
        g.setColour (ThemePalette::accent);
        g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::Rectangle<int> getNameArea (int width, int height, int reservedRight)
    {
        const auto inner = getInnerArea (width, height);
        const auto s = juce::jmin (inner.getWidth(), inner.getHeight());
        // r is what the leftmost square leaves. A 300 x 30 row with 130 reserved gives r = 262 and
        // a name from x = 38, 126 wide. Reserving more than r gives width 0.
        const auto r = inner.getWidth() - s;
        return { s + 12, 2, juce::jmax (0, r - juce::jmin (r, reservedRight) - 6), juce::jmax (0, height - 4) };
    }
}

//==============================================================================
SourceRowComponent::SourceRowComponent()
{
    gainSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gainSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gainSlider.setRange (0.0, maxSourceGain, 0.01);
    gainSlider.setDoubleClickReturnValue (true, unityGain);
    // Otherwise, scrolling the list with the pointer over a slider would change that source's
    // gain.
    gainSlider.setScrollWheelEnabled (false);
    gainSlider.onValueChange = [this]
    {
        if (onGainChanged)
            onGainChanged ((float) gainSlider.getValue());
    };
    // Added hidden: the model shows the slider when it binds an enabled row.
    addChildComponent (gainSlider);
}

void SourceRowComponent::mouseUp (const juce::MouseEvent& e)
{
    // A copy runs: the toggle refreshes the list, which binds this row's callbacks anew.
    if (! e.mouseWasDraggedSinceMouseDown() && onToggle)
        if (auto toggle = onToggle)
            toggle();
}

void SourceRowComponent::paint (juce::Graphics& g)
{
    const auto box = OptionsListRows::getCheckBox (getWidth(), getHeight());
    OptionsListRows::drawCheckBox (g, box, row.enabled,
                                   row.enabled ? ThemePalette::accent : ThemePalette::outline.withAlpha (1.0f));

    g.setColour (row.enabled ? ThemePalette::text : ThemePalette::textSecondary);
    g.setFont (getInterfaceFont (13.0f, 400));
    g.drawFittedText (row.name, OptionsListRows::getNameArea (getWidth(), getHeight(), sliderReserve),
                      juce::Justification::centredLeft, 1, 1.0f);
}

void SourceRowComponent::resized()
{
    // At its full 120 px the slider starts 126 px from the right edge, 10 px after the name area
    // ends.
    const auto sw = juce::jmax (0, juce::jmin (getWidth() - 12, gainSliderMaxWidth));
    gainSlider.setBounds (getWidth() - 6 - sw, 4, sw, getHeight() - 8);
}

//==============================================================================
int AudioSourceListModel::getNumRows()
{
    return (int) rows.size();
}

juce::Component* AudioSourceListModel::refreshComponentForRow (int rowNumber, bool, juce::Component* existing)
{
    // The list box hands over ownership of the existing component, so it must be either returned
    // or deleted here.
    if (rowNumber < 0 || rowNumber >= (int) rows.size())
    {
        delete existing;
        return nullptr;
    }

    auto* component = dynamic_cast<SourceRowComponent*> (existing);
    if (component == nullptr)
    {
        delete existing;
        component = new SourceRowComponent();
    }

    // The callbacks hold the row number, not the row, so they survive a replacement of the rows;
    // the range checks in the model catch an outdated number.
    component->onToggle = [this, rowNumber] { toggleRow (rowNumber); };
    component->onGainChanged = [this, rowNumber] (float gain) { setRowGain (rowNumber, gain); };
    component->row = rows[(size_t) rowNumber];
    // Silent, because binding a row is not a gain change by the user.
    component->gainSlider.setValue (component->row.gain, juce::dontSendNotification);
    component->gainSlider.setVisible (component->row.enabled);
    component->repaint();
    return component;
}

void AudioSourceListModel::toggleRow (int rowNumber)
{
    if (rowNumber < 0 || rowNumber >= (int) rows.size())
        return;

    auto& row = rows[(size_t) rowNumber];
    row.enabled = ! row.enabled;

    if (onSourceToggled)
        onSourceToggled (row.sourceId, row.enabled);

    if (listBox != nullptr)
        listBox->updateContent();
}

void AudioSourceListModel::setRowGain (int rowNumber, float gain)
{
    if (rowNumber < 0 || rowNumber >= (int) rows.size())
        return;

    auto& row = rows[(size_t) rowNumber];
    // No list refresh is needed, since the slider that sent the gain already shows it.
    row.gain = gain;

    if (onSourceGain)
        onSourceGain (row.sourceId, gain);
}
