#include "ui/WidgetCanvas.h"

// The canvas's layout documents, layout.xml and the presets.

std::unique_ptr<juce::XmlElement> WidgetCanvas::createLayoutXml (bool forFile)
{
    auto root = std::make_unique<juce::XmlElement> ("HarmoluxLayout");
    root->setAttribute ("schemaVersion", 1);
    root->setAttribute ("cols", cols);
    root->setAttribute ("rows", rows);

    if (writeExtraAttributes != nullptr)
        writeExtraAttributes (*root, forFile);

    return root;
}

void WidgetCanvas::readLayoutXml (const juce::XmlElement&, bool)
{
    clearWidgets();
    layoutFrames();
    selectionChanged();
}

void WidgetCanvas::saveLayout()
{
}

bool WidgetCanvas::loadLayoutFile()
{
    return ! frames.isEmpty();
}

bool WidgetCanvas::savePreset (const juce::String&)
{
    return false;
}

void WidgetCanvas::loadPreset (const juce::String&)
{
}

void WidgetCanvas::applyPresetLook (const juce::String&)
{
}

void WidgetCanvas::loadDefaultLayout()
{
    clearWidgets();
    layoutFrames();
}
