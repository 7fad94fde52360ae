#pragma once

#include <juce_core/juce_core.h>

class WidgetCanvas;

// Undo snapshots of a canvas: the layout document as text, and the reading back of one.
// Restoring a snapshot rebuilds the canvas only; the editor's own attributes in it (sound
// source, instrument, look) are not applied again, and the window keeps its size.
juce::String takeLayoutSnapshot (WidgetCanvas& canvas);
void restoreLayoutSnapshot (WidgetCanvas& canvas, const juce::XmlElement& snapshot);
