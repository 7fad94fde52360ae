/*
 * Turns one press into either a saved clip or a file drag to another program. Pressing clears
 * dragStarted, the first move beyond the threshold sets it, and the release saves only if it is
 * still clear, so one press grabs at most one clip.
 */
#include "options/ClipDragButton.h"

#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

void ClipDragButton::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void ClipDragButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (ThemePalette::controlBackground.withMultipliedAlpha (hovered ? 1.0f : 0.85f));
    g.fillRoundedRectangle (bounds, 1.0f);
    g.setColour (ThemePalette::accent.withAlpha (hovered ? 0.9f : 0.6f));
    g.drawRoundedRectangle (bounds.reduced (0.7f), 1.0f, 1.2f);

    g.setColour (ThemePalette::text);
    g.setFont (getInterfaceFont (13.0f, 600));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

void ClipDragButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ClipDragButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ClipDragButton::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;
}

void ClipDragButton::mouseDrag (const juce::MouseEvent& e)
{
    // A distance of 7.4 rounds to 7 and is ignored, while 7.6 rounds to 8 and starts the drag.
    // Once started, further moves of the same press must not grab again.
    if (dragStarted || ! grabClip || juce::roundToInt (e.getDistanceFromDragStart()) <= dragThresholdPixels)
        return;

    // The clip is written as the drag starts, even when the drop is then cancelled.
    dragStarted = true;
    const auto file = grabClip();
    if (! file.existsAsFile())
        return;

    if (startFileDrag)
        startFileDrag (file);
    else
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
}

void ClipDragButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that counts as dragged but stays within the threshold does neither: no save and no
    // drag-out.
    if (! dragStarted && ! e.mouseWasDraggedSinceMouseDown() && grabClip)
    {
        const auto file = grabClip();
        if (onSaved)
            onSaved (file);
    }

    dragStarted = false;
}
