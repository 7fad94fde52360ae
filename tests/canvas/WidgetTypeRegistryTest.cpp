#include <gtest/gtest.h>

#include "canvas/WidgetTypeRegistry.h"

TEST (WidgetTypeRegistry, holdsTheSeventeenTypesInOrder)
{
    struct Row { const char* id; const char* name; int dc, dr, mc, mr; };
    const Row expected[] = {
        { "keyboard",       "Keyboard",         12, 1, 4, 1 },
        { "chordName",      "Chord Name",        4, 2, 2, 1 },
        { "circleOfFifths", "Circle of Fifths",  4, 4, 2, 2 },
        { "notePills",      "Now Playing",       6, 1, 2, 1 },
        { "chromaticStrip", "Chromatic Strip",   4, 1, 2, 1 },
        { "keyBadge",       "Key Badge",         2, 1, 1, 1 },
        { "musicStaff",     "Staff",             6, 4, 2, 1 },
        { "padGrid",        "Pad Grid",          4, 4, 2, 2 },
        { "metronome",      "Metronome",         5, 1, 1, 1 },
        { "beatBar",        "Beat Bar",          5, 1, 1, 1 },
        { "spectrum",       "Spectrum",          6, 3, 3, 2 },
        { "spectrogram",    "Spectrogram",       8, 4, 4, 2 },
        { "oscilloscope",   "Oscilloscope",      6, 3, 3, 2 },
        { "waveform",       "Waveform",          8, 2, 4, 1 },
        { "vuMeter",        "VU Meter",          2, 4, 1, 2 },
        { "loudness",       "Loudness",          3, 3, 2, 2 },
        { "stereometer",    "Stereometer",       4, 4, 2, 2 },
    };

    const auto& types = getWidgetTypes();
    ASSERT_EQ (types.size(), std::size (expected));
    EXPECT_EQ (&types, &getWidgetTypes());

    for (size_t i = 0; i < types.size(); ++i)
    {
        SCOPED_TRACE (expected[i].id);
        EXPECT_EQ (types[i].typeId, expected[i].id);
        EXPECT_EQ (types[i].displayName, expected[i].name);
        EXPECT_EQ (types[i].defaultCols, expected[i].dc);
        EXPECT_EQ (types[i].defaultRows, expected[i].dr);
        EXPECT_EQ (types[i].minCols, expected[i].mc);
        EXPECT_EQ (types[i].minRows, expected[i].mr);
        EXPECT_EQ (findWidgetType (expected[i].id), &types[i]);
    }
}

TEST (WidgetTypeRegistry, unknownAndWronglyCasedIdsGiveNull)
{
    for (const char* id : { "PadGrid", "", "padgrid", " padGrid", "keyboard2", "Keyboard" })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (findWidgetType (id), nullptr);
    }
}
