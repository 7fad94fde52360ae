#pragma once

#include "editor/StatusBar.h"
#include "widgets/rhythm/MetronomeBar.h"

#include <utility>
#include <vector>

namespace StatusBarChecks
{
    // What the status bar shows, each with a name and its room in the bar: the visible child
    // controls, then the drawn MIDI-in and key items.
    inline std::vector<std::pair<juce::String, juce::Rectangle<int>>> shownItems (StatusBar& bar)
    {
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> items;
        const std::pair<const char*, juce::Component*> controls[] = {
            { "Record", &bar.getRecordControl() }, { "Grab", &bar.getGrabButton() }, { "Sustain", &bar.getSustainButton() },
            { "Tempo", bar.getTempoBar() },        { "Go", &bar.getRevealButton() },
        };

        for (const auto& [name, control] : controls)
            if (control != nullptr && control->isVisible())
                items.emplace_back (name, control->getBounds());
        if (! bar.getMidiArea().isEmpty())
            items.emplace_back ("MIDI in", bar.getMidiArea());
        if (! bar.getKeyArea().isEmpty())
            items.emplace_back ("Key", bar.getKeyArea());
        return items;
    }

    // Why the shown items are not all whole inside the bar and apart from each other; empty when
    // they are.
    inline juce::String findCutOrOverlap (StatusBar& bar)
    {
        const auto items = shownItems (bar);
        juce::StringArray faults;

        for (size_t i = 0; i < items.size(); ++i)
        {
            if (! bar.getLocalBounds().contains (items[i].second))
                faults.add (items[i].first + " " + items[i].second.toString() + " is cut off");
            for (size_t j = i + 1; j < items.size(); ++j)
                if (! items[i].second.getIntersection (items[j].second).isEmpty())
                    faults.add (items[i].first + " and " + items[j].first + " overlap");
        }

        return faults.joinIntoString ("; ");
    }
}
