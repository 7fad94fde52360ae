#pragma once

#include "canvas/VizWidget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class WidgetPopOut;

/** Sizes of a frame's edit-mode handling, in pixels. */
namespace FrameMetrics
{
    constexpr int edgeZone = 8;          // grab zone of a resize edge
    constexpr int minDragWidth = 20;     // the mouse never resizes a frame below this
    constexpr int minDragHeight = 16;
    constexpr int gearSize = 22;
    constexpr int gearRightOffset = 30;  // gear's x is width - this
    constexpr int gearTop = 8;
    constexpr int gearMinFrameWidth = 66;
    constexpr int gearMinFrameHeight = 44;
}

/** Resize-edge bits of a frame gesture. */
enum FrameEdge
{
    frameEdgeLeft = 1,
    frameEdgeRight = 2,
    frameEdgeTop = 4,
    frameEdgeBottom = 8
};

/** A small clickable part of a frame; clicks without a drag call onClick. */
class FrameButton : public juce::Component
{
public:
    FrameButton();

    std::function<void()> onClick;
    bool hovered = false;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
};

/** The placeholder's "Bring back" button. */
class PopBackButton final : public FrameButton
{
public:
    void paint (juce::Graphics&) override;
};

/** The gear that opens a widget's options. */
class WidgetGearButton final : public FrameButton
{
public:
    void paint (juce::Graphics&) override;
};

/**
    Holds one widget on the canvas: its place on the grid, the edit-mode outline and gear,
    selection, moving and resizing in edit mode, and the context menu that pops the widget out
    into a window of its own. While popped out the frame stays as a placeholder.

    The canvas connects every callback when it adds the widget.
*/
class WidgetFrame final : public juce::Component
{
public:
    WidgetFrame (const juce::String& typeId, std::unique_ptr<VizWidget> widget);
    ~WidgetFrame() override;

    void setEditMode (bool on);
    void updateGearVisibility();

    /** Edge bits grabbed at a point in frame coordinates (0 = the interior, a move). */
    int getResizeEdges (juce::Point<int> p) const;

    VizWidget* getWidget() const noexcept { return widget.get(); }
    bool isPoppedOut() const noexcept { return poppedOut; }

    /** Whether the last mouse-down began a left-button gesture that drags may follow. */
    bool isGestureActive() const noexcept { return gestureActive; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** What choosing the context menu's item does, given whether the frame was popped out when
        the menu was shown. */
    void handleContextMenuResult (int result, bool wasPoppedOut);

    //==============================================================================
    // Pure geometry, used by the handlers above.

    /** Resizes the bounds at mouse-down by the mouse offset, each grabbed edge on its own,
        never below the minimum drag size. */
    static juce::Rectangle<int> resizeFromEdges (juce::Rectangle<int> start, int edges, int dx, int dy);

    static juce::Rectangle<int> getPopBackButtonBounds (int width, int height);

    //==============================================================================
    // State, in the order the canvas and the layout code know it.
    juce::String typeId;
    juce::String title;
    float gx = 0.0f, gy = 0.0f;
    float gw = 2.0f, gh = 1.0f;
    int minCols = 1, minRows = 1;
    bool snapSuppressed = false;
    bool poppedOut = false;
    WidgetPopOut* popOut = nullptr;  // owned by the canvas
    std::function<void (WidgetFrame*)> onPopOut;
    std::function<void (WidgetFrame*)> onBringBack;
    PopBackButton popBackButton;
    WidgetGearButton gearButton;
    juce::Rectangle<int> dragStartBounds;
    float dragStartGx = 0.0f, dragStartGy = 0.0f;
    std::function<void (WidgetFrame*)> onDragEnd;
    std::function<void (WidgetFrame*, const juce::ModifierKeys&)> onSelect;
    std::function<void (WidgetFrame*)> onDragging;
    std::function<void (WidgetFrame*)> onClick;
    std::function<void (WidgetFrame*)> onOptions;
    bool selected = false;
    bool hovered = false;
    bool editMode = false;
    int resizeEdges = 0;
    juce::Rectangle<int> mouseDownBounds;

private:
    std::unique_ptr<VizWidget> widget;
    juce::ComponentDragger dragger;
    bool gestureActive = false;

    void showContextMenu();
    void updateCursor (juce::Point<int> p);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetFrame)
};
