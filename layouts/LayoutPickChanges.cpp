/*
 * Turns the difference between two layout states into one sentence, such as "Layout changed theme
 * and accent and turned audio input on". changedSettings compares the two looks and names what
 * differs; describe shortens that list, adds the captures that went from off to on, and joins both
 * parts. No state is kept between calls, and equal states give an empty text.
 */
#include "layouts/LayoutPickChanges.h"

#include <cmath>

namespace
{
    // The tolerance is absolute up to a magnitude of 1 and relative above it, so rounding in the
    // last digits is no change and a ratio of 0 needs no division.
    bool sameRatio (double a, double b) noexcept
    {
        return std::abs (a - b) <= 1.0e-9 * juce::jmax (1.0, std::abs (a), std::abs (b));
    }

    // "a", "a and b", "a, b and c".
    juce::String joinAsList (const juce::StringArray& items)
    {
        if (items.size() <= 1)
            return items.joinIntoString ({});

        juce::StringArray head (items);
        head.removeRange (items.size() - 1, 1);
        return head.joinIntoString (", ") + " and " + items[items.size() - 1];
    }
}

namespace LayoutPickChanges
{
juce::StringArray changedSettings (const LayoutPickState& before, const LayoutPickState& after)
{
    const auto& a = before.look;
    const auto& b = after.look;
    juce::StringArray names;

    // The order of the calls below is the order in the text, and it decides which names survive
    // when describe cuts the list.
    const auto add = [&names] (bool changed, const char* name)
    {
        if (changed)
            names.add (name);
    };

    add (a.themeMode != b.themeMode, "theme");
    add (a.accentColour != b.accentColour, "accent");
    // Four fields share one name, so a new colour and picture together still count as one change.
    add (a.canvasBgColour != b.canvasBgColour || a.canvasBgImage != b.canvasBgImage || a.canvasBgFit != b.canvasBgFit
             || std::abs (a.canvasBgDim - b.canvasBgDim) > 1.0e-6,
         "backdrop");
    add (a.vizColorMap != b.vizColorMap, "colour map");
    add (a.noteFont != b.noteFont, "note font");
    add (a.uiSize != b.uiSize, "UI size");
    add (a.canvasGutter != b.canvasGutter, "widget spacing");
    add (a.sourceMode != b.sourceMode || a.pluginMode != b.pluginMode, "sound source");
    add (a.internalInstrument != b.internalInstrument, "instrument");
    add (! sameRatio (a.aspectRatio, b.aspectRatio), "window shape");
    return names;
}

juce::String describe (const LayoutPickState& before, const LayoutPickState& after)
{
    auto changed = changedSettings (before, after);

    // One more is named rather than counted as "1 other setting".
    if (changed.size() > maxNamed + 1)
    {
        // Counted before the removal shrinks the list. It is at least 2 here, so the plural holds:
        // maxNamed + 2 changes end in "and 2 other settings".
        const auto others = changed.size() - maxNamed;
        changed.removeRange (maxNamed, others);
        changed.add (juce::String (others) + " other settings");
    }

    juce::StringArray started;
    // Switching a capture off is not reported; if nothing else differs, the result is empty.
    if (after.desktopOn && ! before.desktopOn)
        started.add ("desktop capture");
    if (after.inputOn && ! before.inputOn)
        started.add ("audio input");

    if (changed.isEmpty() && started.isEmpty())
        return {};

    juce::String text ("Layout");
    if (! changed.isEmpty())
        text << " changed " << joinAsList (changed);
    if (! started.isEmpty())
        text << (changed.isEmpty() ? "" : " and") << " turned " << joinAsList (started) << " on";
    return text;
}
}
