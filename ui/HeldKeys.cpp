// JUCE declares its X11 window system with the X headers only when asked to.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/HeldKeys.h"

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    bool isDownOnServer (const juce::KeyPress& key)
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = system != nullptr ? system->getDisplay() : nullptr;
        if (display == nullptr)
            return false;

        // Printable ASCII keys only (the keys that play notes): their key symbols are their codes.
        const auto code = key.getKeyCode();
        if (code < 0x20 || code > 0x7e)
            return false;
        const auto symbol = (KeySym) code;

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto keycode = XKeysymToKeycode (display, symbol);
        if (keycode == 0)
            return false;

        // The keyboard as the server has it now: both halves of a repeat pair are made at once,
        // so a repeating key always reads as down here.
        char keys[32] = {};
        XQueryKeymap (display, keys);
        return (keys[keycode >> 3] & (1 << (keycode & 7))) != 0;
    }
   #else
    bool isDownOnServer (const juce::KeyPress&)
    {
        return false;
    }
   #endif
}

bool isKeyStillHeld (const juce::KeyPress& key)
{
    return isDownOnServer (key);
}
