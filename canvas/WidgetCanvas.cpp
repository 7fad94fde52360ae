/*
 * Keeps framed widgets arranged on a grid and runs selection, edit mode, pop-out windows, the
 * per-tick refresh and the background painting for them. addWidget builds a widget, gives it to a
 * frame and connects the frame's callbacks, through which selection, dragging and pop-out requests
 * come back to the canvas. The frames array owns the frames while the selection holds bare
 * pointers to them, so the selection is emptied before frames are deleted. Code that alters the
 * selection while the frames live on calls selectionChanged afterwards, which updates the frames'
 * flags and tells the owner.
 */
#include "canvas/WidgetCanvas.h"

#include "ui/ThemePalette.h"

#include <array>
#include <cmath>

namespace
{
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

WidgetCanvas::WidgetCanvas (WidgetFactory factory)
    : createWidget (std::move (factory))
{
    jassert (createWidget != nullptr);
}

WidgetCanvas::~WidgetCanvas()
{
    stopTimer();

    // Windows go first, so that no window is left showing a widget whose frame is gone.
    popOuts.clear();
    selection.clear();
    frames.clear();
}

//==============================================================================
juce::Rectangle<int> WidgetCanvas::computeFrameBounds (float gx, float gy, float gw, float gh,
                                                       float cellW, float cellH, int gutterPx)
{
    // Integer halving gives each side the same inset, so an odd gutter loses a pixel: 5 insets by
    // 2. With 100 x 50 cells and a gutter of 10, the grid rectangle (1, 0, 2, 1) becomes x 105, y
    // 5, width 190, height 40. A frame narrower than its insets ends up with size 0, not a
    // negative one.
    const int g = gutterPx / 2;
    const int x = juce::roundToInt (cellW * gx) + g;
    const int y = juce::roundToInt (cellH * gy) + g;
    const int w = juce::roundToInt (cellW * gw) - 2 * g;
    const int h = juce::roundToInt (cellH * gh) - 2 * g;
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}

void WidgetCanvas::layoutFrames()
{
    // The lower bound of 1 keeps a grid of no columns or rows from dividing by zero.
    const float cellW = (float) getWidth() / (float) juce::jmax (1, cols);
    const float cellH = (float) getHeight() / (float) juce::jmax (1, rows);

    for (auto* f : frames)
        f->setBounds (computeFrameBounds (f->gx, f->gy, f->gw, f->gh, cellW, cellH, gutter));
}

void WidgetCanvas::lookAndFeelChanged()
{
    // Popped-out widgets live in windows of their own, which a look change sent down the editor
    // never reaches; they share the canvas's look and feel, so they hear of it here.
    for (auto* window : popOuts)
        window->sendLookAndFeelChange();
}

void WidgetCanvas::resized()
{
    layoutFrames();
}

VizWidget* WidgetCanvas::addWidget (const juce::String& typeId, float gx, float gy, float gw, float gh,
                                    const juce::String& fontName)
{
    auto widget = createWidget (typeId);

    if (widget == nullptr)
        return nullptr;

    // This pointer stays usable after the unique_ptr has moved into the frame, because the move
    // changes the owner and not the object.
    auto* w = widget.get();

    // Only the bad numbers are replaced: a NaN gx with a gw of 3 gives 0 and 3. Without this, a
    // NaN would reach the rounding to pixels, which has no meaningful result for it.
    if (! (std::isfinite (gx) && std::isfinite (gy) && std::isfinite (gw) && std::isfinite (gh)))
    {
        juce::Logger::writeToLog ("Widget " + typeId + " has a place that is not a number; using the defaults.");
        gx = finiteOr (gx, 0.0f);
        gy = finiteOr (gy, 0.0f);
        gw = finiteOr (gw, 2.0f);
        gh = finiteOr (gh, 1.0f);
    }

    if (fontName.isNotEmpty())
        w->setFontName (fontName);

    w->setGlow (ThemePalette::globalGlowEnabled, ThemePalette::globalGlowAmount);
    w->onLayoutChanged = [this] { saveLayout(); };
    w->onKeyPicked = [this] (int keyIndex)
    {
        if (onKeyPicked != nullptr)
            onKeyPicked (keyIndex);
    };

    auto* frame = new WidgetFrame (typeId, std::move (widget));
    frame->gx = gx;
    frame->gy = gy;
    frame->gw = gw;
    frame->gh = gh;
    connectFrame (*frame);
    frame->setEditMode (editMode);

    addAndMakeVisible (frame);
    // The array takes ownership of the frame here; adding it as a child component only displays
    // it.
    frames.add (frame);

    // The raw cell rectangle; the next layoutFrames applies the gutter.
    const float cellW = (float) getWidth() / (float) juce::jmax (1, cols);
    const float cellH = (float) getHeight() / (float) juce::jmax (1, rows);
    frame->setBounds (computeFrameBounds (gx, gy, gw, gh, cellW, cellH, 0));

    // A widget that arrives late is brought up to the colour map and key already given to the
    // others.
    if (colorMapIndex >= 0)
        w->setColorMap (colorMapIndex);

    w->setGlobalKeyIndex (globalKeyIndex);
    return w;
}

// Routes what a frame reports to the canvas operation that handles it. Each callback receives the
// frame it concerns, so the lambdas capture only the canvas.
void WidgetCanvas::connectFrame (WidgetFrame& frame)
{
    frame.onPopOut = [this] (WidgetFrame* f) { popOut (f); };
    frame.onBringBack = [this] (WidgetFrame* f) { bringBack (f); };
    frame.onDragEnd = [this] (WidgetFrame* f) { commitFrameBounds (f); };
    frame.onSelect = [this] (WidgetFrame* f, const juce::ModifierKeys& mods) { selectFrame (f, mods); };
    frame.onDragging = [this] (WidgetFrame* f) { updateAlignmentGuides (f); };
    frame.onClick = [this] (WidgetFrame* f) { handleFrameClick (f); };
    frame.onOptions = [this] (WidgetFrame* f)
    {
        if (onWidgetOptionsRequested != nullptr && f->getWidget() != nullptr)
            onWidgetOptionsRequested (f->getWidget(), f->typeId, f->getWidget()->getFontName());
    };
}

void WidgetCanvas::clearWidgets()
{
    // The windows must let go of their widgets before the frames below are deleted.
    bringAllBack();

    // The editor hears first, so that an open inspector lets go of a settings editor whose
    // widget is about to be deleted.
    if (! frames.isEmpty() && onSelectionCleared != nullptr)
        onSelectionCleared();

    selection.clear();
    frames.clear();
}

int WidgetCanvas::getFirstOwnKeyIndex() const
{
    // Key 0 counts as a key of the widget's own; only negative values mean that it has none.
    for (auto* f : frames)
        if (auto* w = f->getWidget())
            if (const int key = w->getOwnKeyIndex(); key >= 0)
                return key;

    return -1;
}

//==============================================================================
void WidgetCanvas::selectFrame (WidgetFrame* frame, juce::ModifierKeys mods)
{
    // A null frame just empties the selection; there is nothing to drag, so neither drag starts
    // nor an undo baseline are taken.
    if (frame == nullptr)
    {
        clearSelection();
        return;
    }

    // Shift or Ctrl toggles the frame. A plain press on a frame that is already selected leaves
    // the selection whole, so that a group can be dragged by one of its members: with A and B
    // selected, pressing B keeps both, while pressing C leaves C alone.
    if (mods.isShiftDown() || mods.isCtrlDown())
    {
        if (selection.contains (frame))
            selection.removeFirstMatchingValue (frame);
        else
            selection.add (frame);

        selectionChanged();
    }
    else if (! selection.contains (frame))
    {
        selectOnly (frame);
    }

    // This waits until the selection is settled, so that the start places belong to the frames
    // that are selected now. It also has to come before the drag moves anything.
    recordDragStart();
    beginUndoableChange();
}

void WidgetCanvas::selectOnly (WidgetFrame* frame)
{
    // A null frame leaves the selection empty, and the change is still reported.
    selection.clear();

    if (frame != nullptr)
        selection.add (frame);

    selectionChanged();
}

// The same toggle as a press with Shift or Ctrl, but without recording drag starts or an undo
// baseline.
void WidgetCanvas::toggleSelection (WidgetFrame* frame)
{
    if (frame == nullptr)
        return;

    if (selection.contains (frame))
        selection.removeFirstMatchingValue (frame);
    else
        selection.add (frame);

    selectionChanged();
}

void WidgetCanvas::clearSelection()
{
    // With nothing selected the owner is not called, so repeated clicks on the bare canvas stay
    // silent.
    if (selection.isEmpty())
        return;

    selection.clear();
    selectionChanged();
}

void WidgetCanvas::selectAll()
{
    selection.clear();

    for (auto* f : frames)
        selection.add (f);

    selectionChanged();
}

// Brings the frames and the owner into line with the selection array, which the caller has already
// changed. Only frames whose flag flips are repainted: going from A to A and B repaints B alone.
void WidgetCanvas::selectionChanged()
{
    for (auto* f : frames)
    {
        const bool isSelected = selection.contains (f);

        if (isSelected != f->selected)
        {
            f->selected = isSelected;
            f->updateGearVisibility();
            f->repaint();
        }
    }

    // The owner is offered a widget only when exactly one frame is selected. Several selected
    // frames are reported as cleared, just as none are, because there is no single widget to show.
    if (selection.size() == 1)
    {
        auto* f = selection.getFirst();

        if (onWidgetSelected != nullptr && f->getWidget() != nullptr)
            onWidgetSelected (f->getWidget(), f->typeId, f->getWidget()->getFontName());
    }
    else if (onSelectionCleared != nullptr)
    {
        onSelectionCleared();
    }
}

// Saves both the pixel bounds and the grid position of the selected frames, the whole group and
// not only the pressed one.
void WidgetCanvas::recordDragStart()
{
    for (auto* f : selection)
    {
        f->dragStartBounds = f->getBounds();
        f->dragStartGx = f->gx;
        f->dragStartGy = f->gy;
    }
}

//==============================================================================
void WidgetCanvas::setEditMode (bool on)
{
    // The flag changes first, so that whatever the frames or the owner's callback ask of the
    // canvas already sees the new mode.
    editMode = on;

    for (auto* f : frames)
        f->setEditMode (on);

    if (! on && ! selection.isEmpty())
    {
        selection.clear();
        selectionChanged();
    }

    if (onEditModeChanged != nullptr)
        onEditModeChanged (on);

    // The dot grid is painted only in edit mode, so a change of mode has to redraw the canvas
    // itself as well as its frames.
    repaint();
}

void WidgetCanvas::setColorMap (int index)
{
    // The index is kept even when no widget is told of it, since addWidget reads it for widgets
    // made later.
    colorMapIndex = index;

    // -1 means every widget keeps its own map, so the widgets are told only of a real map.
    if (index >= 0)
        for (auto* f : frames)
            if (auto* w = f->getWidget())
                w->setColorMap (index);

    saveLayout();
}

void WidgetCanvas::setGlobalKeyIndex (int index)
{
    globalKeyIndex = index;

    for (auto* f : frames)
        if (auto* w = f->getWidget())
            w->setGlobalKeyIndex (index);
}

void WidgetCanvas::setAllWidgetsGlow (bool enabled, float amount)
{
    for (auto* f : frames)
        if (auto* w = f->getWidget())
            w->setGlow (enabled, amount);

    repaint();

    if (onLayoutEdited != nullptr)
        onLayoutEdited();
}

void WidgetCanvas::setSelectedWidgetFont (const juce::String& name)
{
    // Acts only on a single selected frame that has a widget; with none or several selected,
    // nothing is changed, saved or reported. The glow and MIDI device setters below keep the same
    // rule.
    if (selection.size() != 1 || selection.getFirst()->getWidget() == nullptr)
        return;

    selection.getFirst()->getWidget()->setFontName (name);
    saveLayout();

    if (onLayoutEdited != nullptr)
        onLayoutEdited();
}

void WidgetCanvas::setSelectedWidgetGlow (bool enabled, float amount)
{
    if (selection.size() != 1 || selection.getFirst()->getWidget() == nullptr)
        return;

    selection.getFirst()->getWidget()->setGlow (enabled, amount);
    saveLayout();

    if (onLayoutEdited != nullptr)
        onLayoutEdited();
}

void WidgetCanvas::setSelectedWidgetMidiDevice (const juce::String& deviceId, const juce::String& deviceName)
{
    if (selection.size() != 1 || selection.getFirst()->getWidget() == nullptr)
        return;

    selection.getFirst()->getWidget()->setMidiDevice (deviceId, deviceName);
    saveLayout();

    if (onLayoutEdited != nullptr)
        onLayoutEdited();
}

//==============================================================================
void WidgetCanvas::popOut (WidgetFrame* frame)
{
    if (frame == nullptr || frame->poppedOut || ! frames.contains (frame))
        return;

    // A frame leaves the selection before its widget moves to a window, and the owner hears of it
    // while the widget is still in place.
    if (selection.contains (frame))
    {
        selection.removeFirstMatchingValue (frame);
        selectionChanged();
    }

    frame->poppedOut = true;
    frame->popBackButton.setVisible (true);
    frame->updateGearVisibility();

    auto* widget = frame->getWidget();

    // In its own window the widget takes the mouse, whatever the canvas's mode.
    if (widget != nullptr)
        widget->setInterceptsMouseClicks (true, true);

    // The window takes its background colour from the palette in force when it is made.
    if (onPopOutPaint != nullptr)
        onPopOutPaint();

    // The window starts at the size the frame has on the canvas. It shows the widget without
    // owning it, and popOuts takes ownership of the window itself below.
    auto* window = new WidgetPopOut (frame->title, widget, frame->getWidth(), frame->getHeight());
    // The widget's controls and menus keep the look they had on the canvas, not the default one.
    window->setLookAndFeel (&getLookAndFeel());
    window->getHolder().onBeforePaint = [this]
    {
        if (onPopOutPaint != nullptr)
            onPopOutPaint();
    };

    // The close handler may find the canvas or the frame already deleted; these pointers then turn
    // null and the handler does nothing. The paint handler above can hold a plain this, because
    // the canvas owns the window and deletes it first.
    juce::Component::SafePointer<WidgetCanvas> safeCanvas (this);
    juce::Component::SafePointer<WidgetFrame> safeFrame (frame);
    window->onClose = [safeCanvas, safeFrame]
    {
        if (safeCanvas != nullptr && safeFrame != nullptr)
            safeCanvas->bringBack (safeFrame.getComponent());
    };

    frame->popOut = window;
    popOuts.add (window);
    frame->resized();
    frame->repaint();
}

void WidgetCanvas::bringBack (WidgetFrame* frame)
{
    if (frame == nullptr || ! frame->poppedOut || ! frames.contains (frame))
        return;

    frame->poppedOut = false;
    frame->popBackButton.setVisible (false);

    // Adding the widget to the frame takes it away from its former parent, as a JUCE component has
    // one parent at a time. Sending it to the back keeps the frame's own buttons above it.
    if (auto* widget = frame->getWidget())
    {
        frame->addAndMakeVisible (*widget);
        widget->toBack();
    }

    if (auto* window = frame->popOut)
    {
        // The order matters: the frame forgets the window, the window releases the widget, and
        // only then is the window deleted. Otherwise the frame would keep a dangling pointer.
        frame->popOut = nullptr;
        window->releaseHosted();
        popOuts.removeObject (window);
    }

    // popOut made the widget take the mouse regardless of the mode, so the canvas's current mode
    // is applied to the frame again.
    frame->setEditMode (editMode);
    frame->repaint();
}

void WidgetCanvas::bringAllBack()
{
    juce::Array<WidgetFrame*> popped;

    for (auto* f : frames)
        if (f->poppedOut)
            popped.add (f);

    for (auto* f : popped)
        bringBack (f);
}

//==============================================================================
namespace
{
    // Whether components show on screen, asking each window once: JUCE's isShowing asks the X
    // server whether the window is minimised, a round trip for every widget on every frame.
    class ShowingCheck
    {
    public:
        // Climbs from the component to its topmost parent and stops at the first hidden one, which
        // needs no question to the window system. The topmost component then serves as the key to
        // the remembered answers. Twenty widgets on the canvas and two in pop-outs cost at most
        // three window queries.
        bool isShowing (juce::Component& c)
        {
            auto* top = &c;
            for (auto* p = &c; p != nullptr; p = p->getParentComponent())
            {
                if (! p->isVisible())
                    return false;
                top = p;
            }

            for (int i = 0; i < numWindows; ++i)
                if (windows[(size_t) i].first == top)
                    return windows[(size_t) i].second;

            const bool showing = top->isShowing();
            if (numWindows < (int) windows.size())
                windows[(size_t) numWindows++] = { top, showing };
            return showing;
        }

    private:
        // The canvas's window and the pop-outs; more are asked each time.
        std::array<std::pair<juce::Component*, bool>, 8> windows {};
        int numWindows = 0;
    };
}

bool WidgetCanvas::refreshShowingWidgets()
{
    bool animating = false;
    // Lives for one pass only, so a window minimised between two ticks is noticed at the next one.
    ShowingCheck showing;

    for (auto* f : frames)
    {
        if (auto* w = f->getWidget(); w != nullptr && showing.isShowing (*w))
        {
            // Polling comes first, so that refresh already works with the newest notes. The
            // animation flag is read last because refresh is what sets it, and the loop does not
            // stop at the first animating widget since the rest still need their refresh.
            w->pollOwnMidiInput();
            w->refresh();
            animating = animating || w->isAnimating();
        }
    }

    return animating;
}

// Widgets with a MIDI device of their own are passed over, or the main input would overwrite their
// notes. Hidden widgets are included, so they hold the latest state when they show again.
void WidgetCanvas::broadcastMusicState (const MusicState& state)
{
    for (auto* f : frames)
        if (auto* w = f->getWidget(); w != nullptr && w->getMidiDeviceId().isEmpty())
            w->setMusicState (state);
}

//==============================================================================
void WidgetCanvas::paint (juce::Graphics& g)
{
    if (! editMode)
        return;

    // Every repaint of a frame in edit mode passes through here, and a repaint of many frames
    // clips to many rectangles: one row of dots is drawn once into a picture, which is then
    // drawn at every row of the grid, a few pixels high each.
    const int step = juce::jmax (gridSize, CanvasMetrics::minGridSize);
    const auto colour = ThemePalette::text.withAlpha (CanvasMetrics::gridDotAlpha);
    const float half = CanvasMetrics::gridDotSize * 0.5f;
    // Two spare pixels in height leave room around the dots, so that their soft edges are not cut
    // off at the strip's border.
    const int stripHeight = (int) std::ceil (CanvasMetrics::gridDotSize) + 2;
    PaintKey key;
    // The key covers what changes the look of the strip; its size and pixel scale are handed to
    // needsRedraw separately.
    key.add (step).add (colour);

    if (gridDots.needsRedraw ({ getWidth(), stripHeight }, getPaintScale (g), key))
    {
        gridDots.redraw ([this, step, colour, half, stripHeight] (juce::Graphics& dots)
        {
            dots.setColour (colour);
            for (int x = step; x < getWidth(); x += step)
                dots.fillEllipse ((float) x - half, (float) stripHeight * 0.5f - half, CanvasMetrics::gridDotSize,
                                  CanvasMetrics::gridDotSize);
        });
    }

    const auto clip = g.getClipBounds();
    for (int y = step; y < getHeight(); y += step)
    {
        // Skips rows that lie wholly outside the clip. With a strip 4 high, a step of 20 and a
        // clip from y 50 to 70, row 40 ends at 42 and row 80 starts at 78, so only row 60 is
        // drawn.
        const int top = y - stripHeight / 2;
        if (top + stripHeight <= clip.getY() || top >= clip.getBottom())
            continue;

        gridDots.drawAt (g, { 0.0f, (float) y - (float) stripHeight * 0.5f });
    }
}

void WidgetCanvas::setBackdropPicture (const juce::Image& picture, juce::Colour under)
{
    composedBackdrop.update (picture, under);
}

bool WidgetCanvas::hasComposedBackdrop() const noexcept
{
    // A picture of another size does not count, so after a resize the old one is out of use until
    // the editor supplies one that fits.
    const auto& pixels = composedBackdrop.getPixels();
    return pixels.isValid() && pixels.getWidth() == getWidth() && pixels.getHeight() == getHeight();
}

const juce::Image& WidgetCanvas::getComposedBackdrop() const noexcept
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const juce::Image none;
    return hasComposedBackdrop() ? composedBackdrop.getOpaqueView() : none;
}

bool WidgetCanvas::isAloneOnTheBackdrop (const WidgetFrame& frame) const
{
    if (editMode || frame.isPoppedOut() || ! frame.isVisible() || frame.getParentComponent() != this)
        return false;

    // Another frame over or under it, or anything else painted under it, shows through its
    // translucent parts; what is painted over it does not matter.
    const auto bounds = frame.getBounds();
    // Child order is paint order, so a lower index means painted earlier and therefore underneath.
    // For a frame at index 2, an overlapping plain component at index 1 spoils the backdrop and
    // one at index 3 does not, while another overlapping frame spoils it at either place.
    const int index = getIndexOfChildComponent (&frame);

    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        const auto* other = getChildComponent (i);
        if (other == &frame || ! other->isVisible() || ! other->getBounds().intersects (bounds))
            continue;

        if (i < index || dynamic_cast<const WidgetFrame*> (other) != nullptr)
            return false;
    }

    return true;
}

OpaqueBackdrop WidgetCanvas::getOpaqueBackdropBehind (const WidgetFrame& frame) const
{
    OpaqueBackdrop backdrop;

    if (! areOpaqueBackdropsAllowed())
        return backdrop;

    // A flat colour takes precedence: while one is set, a frame that is not alone gets no backdrop
    // at all, not the picture instead.
    if (flatBackground.has_value())
    {
        if (isAloneOnTheBackdrop (frame))
            backdrop.colour = flatBackground;
    }
    else if (hasComposedBackdrop() && ! frame.isTransformed() && isAloneOnTheBackdrop (frame))
    {
        backdrop.picture = composedBackdrop.getPixels();
        backdrop.origin = this;
    }

    return backdrop;
}

const juce::RectangleList<int>& WidgetCanvas::getAreasCoveredOverOpaqueBackdrop()
{
    // Each frame's question looks at every other frame: a few dozen frames at most are worth it.
    constexpr int mostFrames = 32;
    // The result is a member refilled on each call, so the returned reference describes the canvas
    // only until the next one.
    coveredOverBackdrop.clear();

    if ((! flatBackground.has_value() && ! hasComposedBackdrop()) || editMode || getNumChildComponents() > mostFrames)
        return coveredOverBackdrop;

    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        const auto* frame = dynamic_cast<const WidgetFrame*> (getChildComponent (i));
        const auto* widget = frame != nullptr ? frame->getWidget() : nullptr;

        // A frame or widget drawn translucent or transformed would let the fill show through.
        if (widget == nullptr || ! widget->isVisible() || ! widget->coversItsAreaOverAFlatBackdrop()
            || widget->getParentComponent() != frame || frame->getAlpha() < 1.0f || widget->getAlpha() < 1.0f
            || frame->isTransformed() || widget->isTransformed())
            continue;

        // Asks the same question that decides what a frame is handed, so the fill is left out only
        // where a backdrop is known for the widget to paint over.
        const auto backdrop = getOpaqueBackdropBehind (*frame);
        if (! backdrop.isKnown())
            continue;

        // Widget bounds are relative to the frame: (2, 2, 96, 46) in a frame at (100, 50) lies at
        // (102, 52, 96, 46) on the canvas.
        const auto placed = widget->getBounds() + frame->getPosition();

        // Over the picture the widget composes itself only where it lies on it whole.
        if (backdrop.hasPicture() && ! getLocalBounds().contains (placed))
            continue;

        // Children are clipped to their parents, so whatever sticks out of the frame or the canvas
        // is not painted and must not be counted as covered.
        const auto area = placed.getIntersection (frame->getBounds()).getIntersection (getLocalBounds());
        if (! area.isEmpty())
            coveredOverBackdrop.addWithoutMerging (area);
    }

    return coveredOverBackdrop;
}

void WidgetCanvas::repaintGuides()
{
    // A 1 px line drawn at a fractional position touches the pixels on both sides of it.
    for (const auto& line : guideLines)
    {
        // The ends may come in either order. A vertical line at 100.5 from 20 to 80 gives x 99.5
        // to 101.5 and y 19 to 81, which grows to whole pixels from 98 to 103 and from 18 to 82.
        const auto from = juce::jmin (line.from, line.to), to = juce::jmax (line.from, line.to);
        const auto area = line.vertical ? juce::Rectangle<float> (line.position - 1.0f, from - 1.0f, 2.0f, to - from + 2.0f)
                                        : juce::Rectangle<float> (from - 1.0f, line.position - 1.0f, to - from + 2.0f, 2.0f);
        repaint (area.getSmallestIntegerContainer().expanded (1));
    }

    for (const auto& mark : spacingMarks)
        repaint (mark.area.getSmallestIntegerContainer().expanded (1));
}

void WidgetCanvas::paintOverChildren (juce::Graphics& g)
{
    // Guides are drawn after the children, since frames would otherwise hide the lines that run
    // across them.
    if (! editMode || (guideLines.empty() && spacingMarks.empty()))
        return;

    g.setColour (ThemePalette::accent);

    for (const auto& line : guideLines)
    {
        if (line.vertical)
            g.drawLine (line.position, line.from, line.position, line.to, 1.0f);
        else
            g.drawLine (line.from, line.position, line.to, line.position, 1.0f);
    }

    g.setColour (ThemePalette::accent.withAlpha (CanvasMetrics::spacingMarkAlpha));

    for (const auto& mark : spacingMarks)
        g.fillRoundedRectangle (mark.area, 3.0f);
}

void WidgetCanvas::mouseDown (const juce::MouseEvent&)
{
    // Outside edit mode a press starts the wait for a long press. In edit mode, a press on the
    // bare canvas drops the selection.
    if (! editMode)
    {
        longPressPending = true;
        startTimer (CanvasMetrics::longPressMs);
    }
    else
    {
        clearSelection();
    }
}

void WidgetCanvas::mouseDrag (const juce::MouseEvent&)
{
    // Moving the mouse means the press is no longer a long press, so the wait ends for good until
    // the next mouse-down.
    longPressPending = false;
    stopTimer();
}

void WidgetCanvas::mouseUp (const juce::MouseEvent&)
{
    longPressPending = false;
    stopTimer();
}

void WidgetCanvas::timerCallback()
{
    // JUCE timers repeat until stopped, so stopping first makes this fire once for each press.
    stopTimer();

    // The mode is tested again because it may have been switched by another route while the timer
    // ran.
    if (longPressPending && ! editMode)
    {
        longPressPending = false;
        setEditMode (true);
    }
}
