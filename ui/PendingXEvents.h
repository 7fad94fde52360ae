#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE 7 on X11 takes the X server's events only when its X connection has data to read. Xlib
// calls made meanwhile (among them JUCE's own check for finished paints, at every frame) read
// whatever has arrived into Xlib's queue, where it then waits until the server sends something
// more: a click, a key or the redraw of an area a menu uncovered could wait there until the mouse
// moved. While one of these exists, the program looks at that queue at every vertical blank of the
// window it watches (JUCE ticks those anyway, so the look costs no wake-up of its own) and, when
// events wait in it, sends itself an event that means nothing, which wakes JUCE to take them all.
// The queue is the connection's: one watched window serves every window of the program.
// Message thread; nothing happens where JUCE does not run on X11.
class PendingXEvents final
{
public:
    explicit PendingXEvents (juce::Component& watchedWindow);

    // Whether events wait in the queue now; sends the wake-up when they do.
    static bool wakeIfWaiting();

private:
    juce::VBlankAttachment vBlank;

    JUCE_DECLARE_NON_COPYABLE (PendingXEvents)
};
