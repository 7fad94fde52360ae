#include "canvas/WidgetPopOut.h"

#include "ui/Glow.h"
#include "ui/OpaqueFrame.h"
#include "ui/ThemePalette.h"
#include "canvas/VizWidget.h"

namespace
{
std::optional<juce::Rectangle<int>> getMainUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}
} // namespace

WidgetPopOut::WidgetPopOut (const juce::String& title, VizWidget* widget, int frameWidth, int frameHeight)
    : juce::DocumentWindow (title, ThemePalette::appBackground, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);

    const auto size = computeContentSize (frameWidth, frameHeight, getMainUserArea());

    holder.hosted = widget;

    if (widget != nullptr)
        holder.addAndMakeVisible (*widget);

    holder.setSize (size.x, size.y);
    holder.resized();

    setContentNonOwned (&holder, true);
    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

WidgetPopOut::~WidgetPopOut()
{
    releaseHosted();
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void WidgetPopOut::releaseHosted()
{
    if (holder.hosted != nullptr && holder.hosted->getParentComponent() == &holder)
        holder.removeChildComponent (holder.hosted);

    holder.hosted = nullptr;
}

void WidgetPopOut::closeButtonPressed()
{
    if (onClose != nullptr)
        juce::MessageManager::callAsync (onClose);
}

juce::Point<int> WidgetPopOut::computeContentSize (int frameWidth, int frameHeight,
                                                   std::optional<juce::Rectangle<int>> mainUserArea)
{
    int w = frameWidth + 2 * margin;
    int h = frameHeight + 2 * margin;

    if (mainUserArea.has_value())
    {
        w = juce::jmin (w, juce::roundToInt (mainUserArea->getWidth() * 0.92));
        h = juce::jmin (h, juce::roundToInt (mainUserArea->getHeight() * 0.85));
    }

    return { juce::jmax (w, minContentWidth), juce::jmax (h, minContentHeight) };
}

void WidgetPopOut::Holder::paint (juce::Graphics& g)
{
    // Nothing inside the holder is opaque, so this runs before the widget in every pass.
    if (onBeforePaint != nullptr)
        onBeforePaint();

    if (auto* widget = dynamic_cast<VizWidget*> (hosted))
        setGlowContext (widget->getGlow(), widget->getGlowAmount());

    // The widget is the holder's only child and lies on this fill alone, so it may compose
    // itself over the colour (an untransformed one; a translucent colour is handed over as none).
    const auto colour = ThemePalette::appBackground;
    setFlatBackdropContext (hosted != nullptr && hosted->getParentComponent() == this && getNumChildComponents() == 1
                            && ! hosted->isTransformed()
                                ? std::optional<juce::Colour> (colour) : std::nullopt);

    g.fillAll (colour);
}

void WidgetPopOut::Holder::paintOverChildren (juce::Graphics&)
{
    clearGlowContext();
    setFlatBackdropContext (std::nullopt);
}

void WidgetPopOut::Holder::resized()
{
    if (hosted != nullptr)
        hosted->setBounds (margin, margin,
                           juce::jmax (getWidth() - 2 * margin, 0),
                           juce::jmax (getHeight() - 2 * margin, 0));
}
