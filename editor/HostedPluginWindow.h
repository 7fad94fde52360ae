#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The desktop window that shows a hosted plug-in's own editor, which it owns. Its close button
// only reports; the owner decides when the window goes.
class HostedPluginWindow : public juce::DocumentWindow
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff1e1e1e;

    HostedPluginWindow (const juce::String& title, juce::AudioProcessorEditor* pluginEditor);
    ~HostedPluginWindow() override;

    void closeButtonPressed() override;

    std::function<void()> onClose;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedPluginWindow)
};
