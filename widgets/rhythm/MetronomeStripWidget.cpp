#include "widgets/rhythm/MetronomeStripWidget.h"

MetronomeStripWidget::MetronomeStripWidget (MetronomeSettings& settings)
    : bar (settings)
{
    addAndMakeVisible (bar);
}

void MetronomeStripWidget::resized()
{
    const auto p = getInset (getHeight());
    bar.setBounds (p, p, juce::jmax (0, getWidth() - 2 * p), juce::jmax (0, getHeight() - 2 * p));
}
