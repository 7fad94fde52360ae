#include "widgets/theory/ChromaticStripWidget.h"

ChromaticStripWidget::ChromaticStripWidget()
{
    addAndMakeVisible (strip);
}

void ChromaticStripWidget::resized()
{
    strip.setBounds (inset, inset, juce::jmax (getWidth() - 2 * inset, 0), juce::jmax (getHeight() - 2 * inset, 0));
}

void ChromaticStripWidget::fontChanged()
{
    strip.setFontName (getFontName());
}

void ChromaticStripWidget::setMusicState (const MusicState& state)
{
    strip.setNotes (state.chordRoot, state.pitchClasses);
}
