#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One widget type: its id, the name shown to the user and its sizes in grid cells. */
struct WidgetTypeInfo
{
    juce::String typeId;
    juce::String displayName;
    int defaultCols = 1;
    int defaultRows = 1;
    int minCols = 1;
    int minRows = 1;
};

// These two are defined by widgets/WidgetCatalogue.cpp from its one table of widget types, so that
// a type is named in one place. The canvas sits below the widgets and includes none of their
// headers: it depends on the catalogue only when the program is linked.

/** Every widget type, in the order the palette lists them; built once, never changed. */
const std::vector<WidgetTypeInfo>& getWidgetTypes();

/** The row with exactly this type id (case-sensitive), or null. */
const WidgetTypeInfo* findWidgetType (const juce::String& typeId);
