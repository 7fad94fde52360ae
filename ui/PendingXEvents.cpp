// JUCE declares its X11 window system with the X headers only when asked to.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/PendingXEvents.h"

namespace
{
    // A window of this program's X connection: the event goes to the connection that made it.
    ::Window anyOwnWindow()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* peer = desktop.getComponent (i)->getPeer())
                if (auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle())
                    return handle;
        return 0;
    }
}

PendingXEvents::PendingXEvents (juce::Component& watchedWindow)
    : vBlank (&watchedWindow, [] { wakeIfWaiting(); })
{
}

bool PendingXEvents::wakeIfWaiting()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    auto& x = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what Xlib already holds: this reads nothing from the connection.
    if (x.xEventsQueued (display, QueuedAlready) <= 0)
        return false;

    const auto window = anyOwnWindow();
    if (window == 0)
        return true;

    // A client message of a type JUCE does not know: it reads it with the waiting events and
    // drops it.
    static const auto wakeType = x.xInternAtom (display, "HARMOLUX_WAKE", False);
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = window;
    wake.xclient.message_type = wakeType;
    wake.xclient.format = 32;
    x.xSendEvent (display, window, False, NoEventMask, &wake);
    x.xFlush (display);
    return true;
   #else
    return false;
   #endif
}
