// The X11 CLIPBOARD owner: a connection and an unmapped window of its own, served by a thread of
// its own, so that the clipboard answers other programs whatever JUCE's message loop is doing.
#include "ui/FileClipboard.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
    constexpr int pollIntervalMs = 200;
    constexpr auto ownershipTimeout = std::chrono::seconds (2);
    // X11's None, as an Atom (the macro is a signed long).
    constexpr Atom noAtom = 0;

    class X11FileClipboard final : public FileClipboardService
    {
    public:
        X11FileClipboard()
        {
            if (::pipe (wakePipe) != 0)
                wakePipe[0] = wakePipe[1] = -1;
        }

        ~X11FileClipboard() override
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                quit = true;
            }
            wake();
            if (worker.joinable())
                worker.join();

            for (auto fd : wakePipe)
                if (fd >= 0)
                    ::close (fd);
        }

        bool offer (std::vector<ClipboardPayload> payloads) override
        {
            std::unique_lock<std::mutex> lock (mutex);

            if (! worker.joinable())
                worker = std::thread ([this] { run(); });

            pending = std::move (payloads);
            const auto request = ++requestCount;
            lock.unlock();
            wake();
            lock.lock();

            // The worker takes ownership on its own connection and says whether it got it.
            if (! answered.wait_for (lock, ownershipTimeout, [&] { return answeredCount >= request || quit; }))
                return false;

            return answeredCount >= request && lastOfferTaken;
        }

    private:
        void wake()
        {
            if (wakePipe[1] >= 0)
            {
                const char byte = 1;
                [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
            }
        }

        void drainWakePipe()
        {
            char buffer[64];
            while (wakePipe[0] >= 0)
            {
                pollfd p { wakePipe[0], POLLIN, 0 };
                if (::poll (&p, 1, 0) <= 0 || ::read (wakePipe[0], buffer, sizeof (buffer)) <= 0)
                    break;
            }
        }

        void answer (bool taken)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            lastOfferTaken = taken;
            answeredCount = requestCount;
            answered.notify_all();
        }

        void run()
        {
            display = XOpenDisplay (nullptr);
            if (display != nullptr)
            {
                window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
                clipboardAtom = XInternAtom (display, "CLIPBOARD", False);
                targetsAtom = XInternAtom (display, "TARGETS", False);
            }

            for (;;)
            {
                std::vector<ClipboardPayload> toOffer;
                bool haveRequest = false;
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    if (quit)
                        break;
                    if (answeredCount < requestCount)
                    {
                        toOffer = std::move (pending);
                        haveRequest = true;
                    }
                }

                if (haveRequest)
                    answer (takeClipboard (std::move (toOffer)));

                if (display == nullptr)
                {
                    waitForWake (-1);
                    continue;
                }

                while (XPending (display) > 0)
                {
                    XEvent event;
                    XNextEvent (display, &event);
                    handle (event);
                }

                waitForWake (ConnectionNumber (display));
            }

            if (display != nullptr)
            {
                XDestroyWindow (display, window);
                XCloseDisplay (display);
                display = nullptr;
            }
        }

        void waitForWake (int xFd)
        {
            pollfd fds[2] = { { wakePipe[0], POLLIN, 0 }, { xFd, POLLIN, 0 } };
            ::poll (fds, xFd >= 0 ? 2 : 1, pollIntervalMs);
            drainWakePipe();
        }

        bool takeClipboard (std::vector<ClipboardPayload> payloads)
        {
            if (display == nullptr)
                return false;

            offered.clear();
            for (auto& p : payloads)
                offered.push_back ({ XInternAtom (display, p.target.toRawUTF8(), False), std::move (p.data) });

            XSetSelectionOwner (display, clipboardAtom, window, CurrentTime);
            const auto taken = XGetSelectionOwner (display, clipboardAtom) == window;
            if (! taken)
                offered.clear();
            XFlush (display);
            return taken;
        }

        void handle (const XEvent& event)
        {
            if (event.type == SelectionClear && event.xselectionclear.selection == clipboardAtom)
            {
                // Another program owns the clipboard now.
                offered.clear();
                return;
            }

            if (event.type != SelectionRequest)
                return;

            const auto& request = event.xselectionrequest;
            // Old clients name no property; the target then serves as one.
            const auto property = request.property != noAtom ? request.property : request.target;
            Atom replyProperty = noAtom;

            if (request.selection == clipboardAtom && ! offered.empty())
            {
                if (request.target == targetsAtom)
                {
                    std::vector<Atom> targets { targetsAtom };
                    for (const auto& o : offered)
                        targets.push_back (o.atom);
                    XChangeProperty (display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                     reinterpret_cast<const unsigned char*> (targets.data()), (int) targets.size());
                    replyProperty = property;
                }
                else
                {
                    for (const auto& o : offered)
                    {
                        if (o.atom == request.target)
                        {
                            XChangeProperty (display, request.requestor, property, o.atom, 8, PropModeReplace,
                                             static_cast<const unsigned char*> (o.data.getData()), (int) o.data.getSize());
                            replyProperty = property;
                            break;
                        }
                    }
                }
            }

            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = request.display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.property = replyProperty;
            reply.xselection.time = request.time;
            XSendEvent (display, request.requestor, False, NoEventMask, &reply);
            XFlush (display);
        }

        struct Offered
        {
            Atom atom;
            juce::MemoryBlock data;
        };

        // Shared with the message thread, under the mutex.
        std::mutex mutex;
        std::condition_variable answered;
        std::vector<ClipboardPayload> pending;
        juce::uint64 requestCount = 0, answeredCount = 0;
        bool lastOfferTaken = false;
        bool quit = false;

        // The worker's own.
        Display* display = nullptr;
        ::Window window = 0;
        Atom clipboardAtom = noAtom, targetsAtom = noAtom;
        std::vector<Offered> offered;

        int wakePipe[2] { -1, -1 };
        std::thread worker;
    };
}

std::unique_ptr<FileClipboardService> createSystemFileClipboard()
{
    return std::make_unique<X11FileClipboard>();
}
