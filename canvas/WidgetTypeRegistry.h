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

/** Every widget type, in the order the palette lists them; built once, never changed. */
const std::vector<WidgetTypeInfo>& getWidgetTypes();

/** The row with exactly this type id (case-sensitive), or null. */
const WidgetTypeInfo* findWidgetType (const juce::String& typeId);
