#pragma once

#include "canvas/CanvasMetrics.h"

#include "canvas/VizWidget.h"
#include "canvas/WidgetFrame.h"
#include "canvas/WidgetPopOut.h"
#include "ui/OpaqueFrame.h"
#include "ui/PaintCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** An alignment line shown during a drag: vertical at x = position from y = from to y = to,
    or horizontal at y = position from x = from to x = to. */
struct GuideLine
{
    bool vertical = true;
    float position = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
};

/** A small filled mark in the middle of an equal gap. */
struct SpacingMark
{
    juce::Rectangle<float> area;
};


/**
    The surface on which the user arranges widgets. Its area is a grid of cols x rows cells; every
    widget sits in a WidgetFrame whose place is kept in grid units, so the arrangement scales with
    the window. The canvas owns the frames (and through them the widgets), the pop-out windows, the
    selection and the undo history, switches between viewing and edit mode, and tells its owner
    about everything through the callbacks below. Message thread only.

    The editing operations live in WidgetCanvasEditing.cpp, the layout documents and presets in
    WidgetCanvasLayout.cpp.
*/
class WidgetCanvas : public juce::Component,
                     public juce::Timer
{
public:
    using WidgetFactory = std::function<std::unique_ptr<VizWidget> (const juce::String& typeId)>;

    explicit WidgetCanvas (WidgetFactory factory);
    ~WidgetCanvas() override;

    //==============================================================================
    // Callbacks, each tested before it is called (except createWidget, given to the constructor).
    std::function<void (bool editMode)> onEditModeChanged;
    std::function<void()> onLayoutEdited;
    std::function<void (VizWidget*, const juce::String& typeId, const juce::String& fontName)> onWidgetSelected;
    std::function<void()> onSelectionCleared;
    std::function<void (VizWidget*, const juce::String& typeId, const juce::String& fontName)> onWidgetOptionsRequested;
    std::function<void (juce::XmlElement& root, bool forFile)> writeExtraAttributes;
    std::function<void (juce::XmlElement& root)> readExtraAttributes;
    std::function<void (int width, int height)> onLayoutWindowSize;
    std::function<void (int keyIndex)> onKeyPicked;
    // Before a pop-out window is made and before each of its paints, so that the owner can put
    // its own look in force in a window the owner does not paint.
    std::function<void()> onPopOutPaint;
    const WidgetFactory createWidget;

    //==============================================================================
    // Frames and widgets.

    /** Creates a widget of the type, wraps it in a new frame on top and returns it; null when the
        factory builds none. Takes no undo snapshot and saves nothing. */
    VizWidget* addWidget (const juce::String& typeId, float gx, float gy, float gw, float gh,
                          const juce::String& fontName);

    /** Places every frame from its grid rectangle. */
    void layoutFrames();

    /** Brings popped-out widgets back, drops the selection and deletes every frame. */
    void clearWidgets();

    /** The first own key of the widgets in frame order, or -1. */
    int getFirstOwnKeyIndex() const;

    /** The pixel bounds of a grid rectangle on a grid of cells of this size, inset by half the gutter. */
    static juce::Rectangle<int> computeFrameBounds (float gx, float gy, float gw, float gh,
                                                    float cellW, float cellH, int gutter);

    //==============================================================================
    // Selection.
    void selectFrame (WidgetFrame* frame, juce::ModifierKeys mods);
    void selectOnly (WidgetFrame* frame);
    void toggleSelection (WidgetFrame* frame);
    void clearSelection();
    void selectAll();
    void selectionChanged();
    void recordDragStart();

    //==============================================================================
    // Modes and global settings.
    void setEditMode (bool on);
    bool isEditMode() const noexcept { return editMode; }

    /** The flat, opaque colour the editor paints under the canvas, or none when something else
        lies there (a backdrop picture). Set by the editor as it paints, before the frames paint. */
    void setFlatBackground (std::optional<juce::Colour> colour) noexcept { flatBackground = colour; }
    std::optional<juce::Colour> getFlatBackground() const noexcept { return flatBackground; }

    /** The backdrop picture the editor draws over the canvas colour, at one pixel per unit and
        the canvas's size, when it paints at that scale; an invalid image for none. The canvas
        keeps the picture composed over the colour (anew only when either changes): its frames
        may compose themselves over those pixels, and the editor may copy them in place of its
        fill and the picture's blend. Set by the editor as it paints, before the frames paint. */
    void setBackdropPicture (const juce::Image& picture, juce::Colour under);

    /** The picture composed over its colour as an opaque image, while one is set and of the
        canvas's size; not valid otherwise. */
    const juce::Image& getComposedBackdrop() const noexcept;

    /** What lies behind a frame when that is the editor's backdrop alone (the flat colour, or the
        backdrop picture over it): in live mode, for a frame on the canvas with no other frame
        over or under it and nothing else under it (and, for the picture, untransformed). Its
        widget may then compose itself over it. */
    OpaqueBackdrop getOpaqueBackdropBehind (const WidgetFrame& frame) const;

    // The parts of the canvas (its own coordinates) that widgets handed the backdrop behind them
    // cover with opaque pixels of their own in this paint, so that the editor's fill and picture
    // under them may be left out; empty when that is not known or there are too many frames to
    // be worth the look.
    const juce::RectangleList<int>& getAreasCoveredOverOpaqueBackdrop();
    void setSnapToGrid (bool on) noexcept { snapToGrid = on; }

    /** The global colour map 0..4 given to every widget; -1 lets every widget keep its own. */
    void setColorMap (int index);
    void setGlobalKeyIndex (int index);
    void setAllWidgetsGlow (bool enabled, float amount);
    void setSelectedWidgetFont (const juce::String& name);
    void setSelectedWidgetGlow (bool enabled, float amount);
    void setSelectedWidgetMidiDevice (const juce::String& deviceId, const juce::String& deviceName);
    bool hasPopOuts() const noexcept { return ! popOuts.isEmpty(); }

    //==============================================================================
    // Pop-out windows.
    void popOut (WidgetFrame* frame);
    void bringBack (WidgetFrame* frame);
    void bringAllBack();

    //==============================================================================
    // Driving the widgets from the editor's timer.

    /** Polls the own MIDI input of, then refreshes, every visible and showing widget; true when
        one of them is still animating afterwards. */
    bool refreshShowingWidgets();

    /** Gives the state to every widget that follows the main input. */
    void broadcastMusicState (const MusicState& state);

    //==============================================================================
    // Editing (WidgetCanvasEditing.cpp).
    void pushUndoSnapshot();
    void beginUndoableChange();
    void commitUndoableChange();
    void undo();
    void redo();
    void updateAlignmentGuides (WidgetFrame* frame);
    void commitFrameBounds (WidgetFrame* frame);
    /** A mouse-up on a frame without a drag: the frame returns to its grid place. */
    void handleFrameClick (WidgetFrame* frame);
    void addWidgetOfType (const juce::String& typeId);
    void duplicateSelected();
    void removeSelected();
    /** 0 left, 1 centre, anything else right. */
    void alignSelected (int mode);
    void distribute (bool vertical);
    void tidyUp();
    void setGutter (int px);
    void setGridSize (int px);
    void setGridDimensions (int newCols, int newRows);

    //==============================================================================
    // Layout documents and presets (WidgetCanvasLayout.cpp).
    std::unique_ptr<juce::XmlElement> createLayoutXml (bool forFile);
    void readLayoutXml (const juce::XmlElement& root, bool applyWindowSize);
    void saveLayout();
    bool loadLayoutFile();
    bool savePreset (const juce::String& name);
    /** False, and the canvas as it was, when the preset cannot be read. */
    bool loadPreset (const juce::String& name);
    void applyPresetLook (const juce::String& name);
    void loadDefaultLayout();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    //==============================================================================
    // State, read by the editor, the inspector and the layout code.
    juce::OwnedArray<WidgetFrame> frames;
    juce::OwnedArray<WidgetPopOut> popOuts;
    juce::Array<WidgetFrame*> selection;
    std::vector<juce::String> undoStack, redoStack;
    juce::String undoBaseline;
    bool baselinePending = false;
    int cols = CanvasMetrics::defaultCols;
    int rows = CanvasMetrics::defaultRows;
    bool snapToGrid = true;
    int gridSize = CanvasMetrics::defaultGridSize;
    int gutter = 0;
    std::vector<GuideLine> guideLines;
    std::vector<SpacingMark> spacingMarks;
    int layoutWindowWidth = 0, layoutWindowHeight = 0;
    int colorMapIndex = -1;
    int globalKeyIndex = 0;
    bool editMode = false;
    bool longPressPending = false;
    bool readingLayout = false;  // set while a document is read, so that saveLayout waits for all of it

    /** Repaints where the guide lines and spacing marks are drawn (before they change). */
    void repaintGuides();

    /** The dot grid of edit mode, drawn once per size, step, colour and pixel scale. */
    const CachedPicture& getGridDots() const noexcept { return gridDots; }

private:
    void connectFrame (WidgetFrame& frame);

    CachedPicture gridDots;
    std::optional<juce::Colour> flatBackground;
    ComposedBackdrop composedBackdrop;
    juce::RectangleList<int> coveredOverBackdrop;

    bool hasComposedBackdrop() const noexcept;
    bool isAloneOnTheBackdrop (const WidgetFrame& frame) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetCanvas)
};
