/*
 * Checks the input, then leaves the work to the clipboard service or to JUCE's desktop, which
 * holds the kiosk component; full-screen state is read back from there and not stored here.
 */
#include "ui/DesktopUtilities.h"

#include "ui/FileClipboard.h"

bool copyFileToClipboard (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    return FileClipboardService::getDefault().offer (makeFileClipboardPayloads (file));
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
