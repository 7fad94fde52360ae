#pragma once

#include "canvas/VizWidget.h"
#include "ui/NoteDisplayControls.h"

// A badge naming the chord root, else the lowest played pitch class.
class KeyBadgeWidget : public VizWidget
{
public:
    KeyBadgeWidget();

    void resized() override;
    void fontChanged() override;
    void setMusicState (const MusicState&) override;
    bool acceptsMidiInput() const override { return true; }

    // The text the badge shows for a state: "--" when nothing is played.
    static juce::String getBadgeText (const MusicState&);

    KeyBadge& getBadge() noexcept { return badge; }

private:
    KeyBadge badge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyBadgeWidget)
};
