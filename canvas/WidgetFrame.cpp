#include "canvas/WidgetFrame.h"

#include "ui/FontRegistry.h"
#include "ui/KeyFocus.h"
#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "ui/ThemePalette.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetTypeRegistry.h"

#include <cmath>

namespace
{
const juce::String& popOutArrow()
{
    static const auto s = juce::String::fromUTF8 ("\xe2\x86\x97");  // north-east arrow
    return s;
}

const juce::String& bringBackArrow()
{
    static const auto s = juce::String::fromUTF8 ("\xe2\x86\xa9");  // leftwards arrow with hook
    return s;
}

const juce::String& middleDot()
{
    static const auto s = juce::String::fromUTF8 ("\xc2\xb7");
    return s;
}

constexpr int contextMenuItemId = 1;
} // namespace

//==============================================================================
FrameButton::FrameButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FrameButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void FrameButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void FrameButton::mouseUp (const juce::MouseEvent& e)
{
    if (onClick != nullptr && ! e.mouseWasDraggedSinceMouseDown())
        onClick();
}

void PopBackButton::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (ThemePalette::accent.withMultipliedAlpha (hovered ? 0.24f : 0.14f));
    g.fillRoundedRectangle (area, 6.0f);

    g.setColour (ThemePalette::accentMark.withMultipliedAlpha (hovered ? 1.0f : 0.75f));
    g.drawRoundedRectangle (area.reduced (0.6f), 6.0f, 1.2f);

    g.setColour (ThemePalette::text);
    g.setFont (getInterfaceFont (12.0f, 600));
    g.drawText (bringBackArrow() + "  Bring back", getLocalBounds(), juce::Justification::centred, true);
}

void WidgetGearButton::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (ThemePalette::overlayBackground);
    g.fillRoundedRectangle (area, 5.0f);

    g.setColour (ThemePalette::accentMark.withMultipliedAlpha (hovered ? 1.0f : 0.6f));
    g.drawRoundedRectangle (area.reduced (0.6f), 5.0f, 1.2f);

    const auto c = area.getCentre();
    juce::Path icon;

    for (int k = 0; k < 8; ++k)
    {
        const float angle = juce::MathConstants<float>::pi * 0.25f * (float) k;
        const float dx = std::cos (angle), dy = std::sin (angle);
        icon.startNewSubPath (c.x + dx * 3.41f, c.y + dy * 3.41f);
        icon.lineTo (c.x + dx * 5.5f, c.y + dy * 5.5f);
    }

    icon.addEllipse (c.x - 3.41f, c.y - 3.41f, 6.82f, 6.82f);

    g.setColour (hovered ? ThemePalette::text : ThemePalette::icon);
    g.strokePath (icon, juce::PathStrokeType (1.4f));
}

//==============================================================================
WidgetFrame::WidgetFrame (const juce::String& type, std::unique_ptr<VizWidget> w)
    : typeId (type),
      widget (std::move (w))
{
    const auto* info = findWidgetType (typeId);
    title = info != nullptr ? info->displayName : typeId;
    minCols = info != nullptr ? info->minCols : 1;
    minRows = info != nullptr ? info->minRows : 1;

    popBackButton.onClick = [this] { if (onBringBack != nullptr) onBringBack (this); };
    gearButton.onClick = [this] { if (onOptions != nullptr) onOptions (this); };

    // Taking the focus on a press lets the editor's edit-mode keys reach it through the frame.
    setWantsKeyboardFocus (true);

    addChildComponent (popBackButton);
    addChildComponent (gearButton);

    if (widget != nullptr)
        addAndMakeVisible (*widget);

    // The buttons lie over the widget.
    popBackButton.toFront (false);
    gearButton.toFront (false);
}

WidgetFrame::~WidgetFrame()
{
    widget.reset();
}

void WidgetFrame::setEditMode (bool on)
{
    editMode = on;

    if (! poppedOut && widget != nullptr)
    {
        widget->setInterceptsMouseClicks (! on, ! on);
        resized();
    }

    updateGearVisibility();
    repaint();
}

void WidgetFrame::updateGearVisibility()
{
    gearButton.setVisible (editMode && selected && ! poppedOut
                           && getWidth() >= FrameMetrics::gearMinFrameWidth
                           && getHeight() >= FrameMetrics::gearMinFrameHeight);
}

int WidgetFrame::getResizeEdges (juce::Point<int> p) const
{
    int edges = 0;

    if (p.x <= FrameMetrics::edgeZone)               edges |= frameEdgeLeft;
    if (p.x >= getWidth() - FrameMetrics::edgeZone)  edges |= frameEdgeRight;
    if (p.y <= FrameMetrics::edgeZone)               edges |= frameEdgeTop;
    if (p.y >= getHeight() - FrameMetrics::edgeZone) edges |= frameEdgeBottom;

    return edges;
}

juce::Rectangle<int> WidgetFrame::resizeFromEdges (juce::Rectangle<int> start, int edges, int dx, int dy)
{
    int left = start.getX(), right = start.getRight();
    int top = start.getY(), bottom = start.getBottom();

    if ((edges & frameEdgeLeft) != 0)   left = juce::jmin (right - FrameMetrics::minDragWidth, left + dx);
    if ((edges & frameEdgeRight) != 0)  right = juce::jmax (left + FrameMetrics::minDragWidth, right + dx);
    if ((edges & frameEdgeTop) != 0)    top = juce::jmin (bottom - FrameMetrics::minDragHeight, top + dy);
    if ((edges & frameEdgeBottom) != 0) bottom = juce::jmax (top + FrameMetrics::minDragHeight, bottom + dy);

    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

juce::Rectangle<int> WidgetFrame::getPopBackButtonBounds (int width, int height)
{
    const int w = width >= 120 ? juce::jmin (width - 24, 150) : 96;
    const int h = height >= 9 ? juce::jmin (height - 8, 30) : 0;
    return { (width - w) / 2, height / 2 + juce::jmin (height / 6, 8), w, h };
}

void WidgetFrame::resized()
{
    if (! poppedOut)
    {
        const int inset = editMode ? 1 : 0;

        if (widget != nullptr)
            widget->setBounds (inset, inset,
                               juce::jmax (0, getWidth() - 2 * inset),
                               juce::jmax (0, getHeight() - 2 * inset));

        gearButton.setBounds (getWidth() - FrameMetrics::gearRightOffset, FrameMetrics::gearTop,
                              FrameMetrics::gearSize, FrameMetrics::gearSize);
        updateGearVisibility();
    }
    else
    {
        popBackButton.setBounds (getPopBackButtonBounds (getWidth(), getHeight()));
    }
}

void WidgetFrame::paint (juce::Graphics& g)
{
    // The widget's own glow setting is in force for everything painted inside the frame;
    // paintOverChildren ends it.
    if (widget != nullptr)
        setGlowContext (widget->getGlow(), widget->getGlowAmount());

    // Likewise the opaque pixels behind the frame, when the canvas knows them.
    const auto* canvas = dynamic_cast<const WidgetCanvas*> (getParentComponent());
    setOpaqueBackdropContext (canvas != nullptr ? canvas->getOpaqueBackdropBehind (*this) : OpaqueBackdrop());

    if (! poppedOut)
        return;

    g.setColour (ThemePalette::frameOutline);
    g.drawRoundedRectangle (2.0f, 2.0f, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f, 6.0f, 1.2f);

    g.setColour (ThemePalette::textFaint);
    g.setFont (getInterfaceFont (12.0f, 400));
    g.drawText (popOutArrow() + "  " + title + " " + middleDot() + " popped out",
                juce::Rectangle<int> (0, 0, getWidth(), getHeight() - getHeight() / 2),
                juce::Justification::centredBottom, true);
}

void WidgetFrame::paintOverChildren (juce::Graphics& g)
{
    clearGlowContext();
    setFlatBackdropContext (std::nullopt);

    if (! editMode)
        return;

    const float e = (float) juce::jmax (getWidth() - 2, 0);
    const float f = (float) juce::jmax (getHeight() - 2, 0);

    if (selected)
    {
        // A pale accent is shaded to show on the light canvas; the usual accents stay as they are.
        g.setColour (ThemePalette::accentMark.withAlpha ((juce::uint8) 0x2E));
        g.drawRoundedRectangle (-0.5f, -0.5f, e + 3.0f, f + 3.0f, 5.0f, 3.0f);
        g.setColour (ThemePalette::accentMark);
        g.drawRoundedRectangle (1.0f, 1.0f, e, f, 4.0f, 1.5f);
    }
    else
    {
        g.setColour (hovered ? ThemePalette::disabled : ThemePalette::frameOutline);
        g.drawRoundedRectangle (1.0f, 1.0f, e, f, 4.0f, 1.0f);
    }
}

void WidgetFrame::updateCursor (juce::Point<int> p)
{
    if (! editMode)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    const int edges = getResizeEdges (p);
    const bool left = (edges & frameEdgeLeft) != 0, right = (edges & frameEdgeRight) != 0;
    const bool top = (edges & frameEdgeTop) != 0, bottom = (edges & frameEdgeBottom) != 0;
    auto shape = juce::MouseCursor::DraggingHandCursor;

    if (top && left)             shape = juce::MouseCursor::TopLeftCornerResizeCursor;
    else if (top && right)       shape = juce::MouseCursor::TopRightCornerResizeCursor;
    else if (bottom && left)     shape = juce::MouseCursor::BottomLeftCornerResizeCursor;
    else if (bottom && right)    shape = juce::MouseCursor::BottomRightCornerResizeCursor;
    else if (left || right)      shape = juce::MouseCursor::LeftRightResizeCursor;
    else if (top || bottom)      shape = juce::MouseCursor::UpDownResizeCursor;

    setMouseCursor (shape);
}

void WidgetFrame::mouseMove (const juce::MouseEvent& e)
{
    updateCursor (e.getPosition());
}

void WidgetFrame::mouseEnter (const juce::MouseEvent&)
{
    if (editMode && ! hovered)
    {
        hovered = true;
        repaint();
    }
}

void WidgetFrame::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void WidgetFrame::mouseDown (const juce::MouseEvent& e)
{
    // Every press starts over: only a left-button press accepted below may drag or click.
    gestureActive = false;

    if (e.mods.isPopupMenu())
    {
        showContextMenu();
        return;
    }

    if (! editMode || poppedOut || ! e.mods.isLeftButtonDown())
        return;

    juce::Component::SafePointer<WidgetFrame> safe (this);

    if (onSelect != nullptr)
        onSelect (this, e.mods);

    if (safe == nullptr)
        return;

    gestureActive = true;
    toFront (true);
    mouseDownBounds = getBounds();
    resizeEdges = getResizeEdges (e.getPosition());

    if (resizeEdges == 0)
        dragger.startDraggingComponent (this, e);
}

void WidgetFrame::mouseDrag (const juce::MouseEvent& e)
{
    if (! editMode || ! gestureActive)
        return;

    snapSuppressed = e.mods.isCtrlDown();

    if (resizeEdges != 0)
    {
        const auto offset = e.getOffsetFromDragStart();
        setBounds (resizeFromEdges (mouseDownBounds, resizeEdges, offset.x, offset.y));
    }
    else
    {
        dragger.dragComponent (this, e, nullptr);
    }

    if (onDragging != nullptr)
        onDragging (this);
}

void WidgetFrame::mouseUp (const juce::MouseEvent& e)
{
    const bool wasActive = gestureActive;
    gestureActive = false;

    if (! editMode || ! wasActive)
        return;

    if (e.mouseWasDraggedSinceMouseDown())
    {
        if (onDragEnd != nullptr)
            onDragEnd (this);
    }
    else if (onClick != nullptr)
    {
        onClick (this);
    }
}

void WidgetFrame::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    if (poppedOut)
    {
        if (onBringBack != nullptr)
            onBringBack (this);
    }
    else if (editMode && onOptions != nullptr)
    {
        onOptions (this);
    }
}

void WidgetFrame::showContextMenu()
{
    const bool wasPoppedOut = poppedOut;
    juce::PopupMenu menu;
    menu.addItem (contextMenuItemId, wasPoppedOut ? "Bring back to canvas" : "Pop out to window");

    juce::Component::SafePointer<WidgetFrame> safe (this);
    showMenuReturningFocus (menu, juce::PopupMenu::Options(), *this,
                        [safe, wasPoppedOut] (int result)
                        {
                            if (safe != nullptr)
                                safe->handleContextMenuResult (result, wasPoppedOut);
                        });
}

void WidgetFrame::handleContextMenuResult (int result, bool wasPoppedOut)
{
    if (result != contextMenuItemId)
        return;

    if (wasPoppedOut)
    {
        if (onBringBack != nullptr)
            onBringBack (this);
    }
    else if (onPopOut != nullptr)
    {
        onPopOut (this);
    }
}
