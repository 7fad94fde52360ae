#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A popup menu is a window of its own and would wear the process-wide default look. Shown for a
// component, it wears that component's look and feel instead, and with it the theme of the editor
// the component belongs to: two plug-in instances with different themes each get their own menus.
inline juce::PopupMenu withLookAndFeelOf (juce::PopupMenu menu, juce::Component& owner)
{
    menu.setLookAndFeel (&owner.getLookAndFeel());
    return menu;
}
