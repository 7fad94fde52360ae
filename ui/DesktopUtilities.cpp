#include "ui/DesktopUtilities.h"

bool copyFileToClipboard (const juce::File& file)
{
    // The X11 clipboard owner comes with the clipboard work; until then nothing is offered.
    juce::ignoreUnused (file);
    return false;
}

void toggleKioskMode (juce::Component* component)
{
    if (component == nullptr)
        return;

    auto& desktop = juce::Desktop::getInstance();
    desktop.setKioskModeComponent (isKioskMode (component) ? nullptr : component);
}

bool isKioskMode (const juce::Component* component)
{
    return component != nullptr && juce::Desktop::getInstance().getKioskModeComponent() == component;
}
