#pragma once

#include "canvas/VizWidget.h"
#include "ui/NoteDisplayControls.h"

// The twelve pitch classes in a row, the played ones and the chord root lit.
class ChromaticStripWidget : public VizWidget
{
public:
    ChromaticStripWidget();

    void resized() override;
    void fontChanged() override;
    void setMusicState (const MusicState&) override;
    bool acceptsMidiInput() const override { return true; }

    ChromaticStrip& getStrip() noexcept { return strip; }

    // Room around the strip, so that its glow is not cut at the widget's edge.
    static constexpr int inset = 4;

private:
    ChromaticStrip strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromaticStripWidget)
};
