/*
 * Shows one note name in a badge that fills the widget and lets mouse clicks pass through.
 */
#include "widgets/theory/KeyBadgeWidget.h"

KeyBadgeWidget::KeyBadgeWidget()
{
    badge.setWideInset();
    badge.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (badge);
}

void KeyBadgeWidget::resized()
{
    badge.setBounds (getLocalBounds());
}

void KeyBadgeWidget::fontChanged()
{
    badge.setFontName (getFontName());
}

juce::String KeyBadgeWidget::getBadgeText (const MusicState& state)
{
    // Root 0 is a real pitch class, so only a negative root falls through to the played notes.
    if (state.chordRoot >= 0)
        return getNoteName (state.chordRoot);

    if (! state.pitchClasses.empty())
        return getNoteName (state.pitchClasses.front());

    return "--";
}

void KeyBadgeWidget::setMusicState (const MusicState& state)
{
    badge.setText (getBadgeText (state));
}
