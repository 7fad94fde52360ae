#include "editor/HostedPluginWindow.h"

HostedPluginWindow::HostedPluginWindow (const juce::String& title, juce::AudioProcessorEditor* pluginEditor)
    : juce::DocumentWindow (title, juce::Colour (backgroundColour), juce::DocumentWindow::closeButton, true)
{
    // Owned, and the window follows the editor's size whenever the editor changes it.
    setContentOwned (pluginEditor, true);
    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    setAlwaysOnTop (true);
}

HostedPluginWindow::~HostedPluginWindow()
{
    onClose = nullptr;
}

void HostedPluginWindow::closeButtonPressed()
{
    // A copy: the owner usually deletes this window, and with it onClose, from inside the call.
    if (auto callback = onClose)
        callback();
}
