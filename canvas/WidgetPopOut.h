#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class VizWidget;

/**
    A window of its own for one widget. The widget moves into the window's holder as a child
    component; its frame keeps owning it and stays on the canvas as a placeholder.
*/
class WidgetPopOut final : public juce::DocumentWindow
{
public:
    /** Margin between the window's edge and the widget. */
    static constexpr int margin = 8;
    static constexpr int minContentWidth = 200;
    static constexpr int minContentHeight = 120;

    WidgetPopOut (const juce::String& title, VizWidget* widget, int frameWidth, int frameHeight);
    ~WidgetPopOut() override;

    /** Posted to the message thread when the close button is pressed. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

    /** The content size for a frame of this size, limited to 92 % by 85 % of the main display's
        user area when there is one. */
    static juce::Point<int> computeContentSize (int frameWidth, int frameHeight,
                                                std::optional<juce::Rectangle<int>> mainUserArea);

    /** The window's content: shows the hosted widget with its own glow setting in force. */
    class Holder final : public juce::Component
    {
    public:
        juce::Component* hosted = nullptr;

        /** Called first in every paint, before the widget paints: the window is a top-level one
            of its own, so whoever owns the widget puts its look in force here. */
        std::function<void()> onBeforePaint;

        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void resized() override;
    };

    Holder& getHolder() noexcept { return holder; }

    /** Takes the widget out of the holder, so that the window can go without taking it along. */
    void releaseHosted();

private:
    Holder holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetPopOut)
};
