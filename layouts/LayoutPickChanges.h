#pragma once

#include "layouts/LayoutFiles.h"

#include <juce_core/juce_core.h>

// What a picked layout may change besides its widgets: the look and sound a layout carries and,
// in the standalone, which capture sources run. Taken before and after a pick, it tells the user
// in one line what the pick changed, so that nothing changes behind their back.
struct LayoutPickState
{
    LayoutLook look;
    bool desktopOn = false, inputOn = false;
};

namespace LayoutPickChanges
{
    // Beyond one more than this many settings, the rest are counted instead of named.
    constexpr int maxNamed = 4;

    // The names of what differs, in the order the layout stores them (one name per setting the
    // user knows: the four backdrop values are one "backdrop").
    juce::StringArray changedSettings (const LayoutPickState& before, const LayoutPickState& after);

    // "Layout changed theme, accent and instrument", "Layout turned desktop capture on", or empty
    // when the pick changed none of these.
    juce::String describe (const LayoutPickState& before, const LayoutPickState& after);
}
