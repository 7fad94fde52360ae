// X events that Xlib has read off the connection but JUCE has not taken: JUCE alone leaves them
// until the server sends something more; the watcher has them taken at once.

#include <gtest/gtest.h>

// After GoogleTest: the X headers define None and Bool.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/PendingXEvents.h"

namespace
{
    ::Display* juceDisplay()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }

    int queuedEvents (::Display* display)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }

    // An event for the window that the server sends back at once, read into Xlib's queue by a
    // round trip made outside JUCE's event handling, as JUCE's own calls between events do.
    void strandAnEvent (::Display* display, juce::Component& window)
    {
        auto& x = *juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
        event.xclient.message_type = x.xInternAtom (display, "HARMOLUX_TEST", False);
        event.xclient.format = 32;
        x.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
        x.xSync (display, False);
    }

    bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return done();
    }
}

TEST (PendingXEvents, EventsLeftInXlibsQueueAreTakenOnlyWithTheWatcher)
{
    juce::Component window;
    window.setSize (120, 80);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* display = juceDisplay();
    if (display == nullptr || window.getPeer() == nullptr)
        GTEST_SKIP() << "no X display";

    // (JUCE's own calls around a new window may already leave some of its events there.) Traffic
    // of the window's own, such as a late first paint on a busy machine, can make JUCE read the
    // connection and take a stranded event by chance: a few tries show that it can be left there.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    bool stranded = false;
    for (int attempt = 0; attempt < 5 && ! stranded; ++attempt)
    {
        strandAnEvent (display, window);
        ASSERT_GT (queuedEvents (display), 0);
        stranded = ! pumpUntil ([display] { return queuedEvents (display) == 0; }, 300);
    }

    // Whether or not JUCE left one by itself on this run, the watcher takes a stranded event.
    if (! stranded)
        strandAnEvent (display, window);

    ASSERT_GT (queuedEvents (display), 0);
    {
        // The watcher looks at every vertical blank; the bound leaves room for a sanitizer build on
        // a machine busy with other work, and what the failure prints tells where the events went.
        PendingXEvents watcher { window };
        const auto taken = pumpUntil ([display] { return queuedEvents (display) == 0; }, 3000);
        EXPECT_TRUE (taken) << queuedEvents (display) << " events still queued; "
                            << juce::Desktop::getInstance().getNumComponents() << " windows on the desktop";
    }
    EXPECT_FALSE (PendingXEvents::wakeIfWaiting());

    if (! stranded)
        GTEST_SKIP() << "JUCE took the stranded event by itself in every try on this run, so the "
                        "watcher's need could not be shown (the watcher half passed)";
}
