#pragma once

#include "canvas/VizWidget.h"
#include "canvas/WidgetTypeRegistry.h"

#include <memory>
#include <vector>

struct WidgetServices;

// One widget type: what the canvas and palette know of it, and how it is built.
struct WidgetCatalogueEntry
{
    using Builder = std::unique_ptr<VizWidget> (*) (const WidgetServices&);

    WidgetTypeInfo info;
    Builder build = nullptr; // null while the type is not part of this build
};

// Every widget type, in the order the palette lists them; built once, never changed.
// getWidgetTypes() and findWidgetType() read this table.
const std::vector<WidgetCatalogueEntry>& getWidgetCatalogue();

// A new widget of this type id (compared exactly), or null for an unknown id or a type not built yet.
std::unique_ptr<VizWidget> buildCatalogueWidget (const juce::String& typeId, const WidgetServices& services);
