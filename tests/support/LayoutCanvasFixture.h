#pragma once

#include "tests/support/FakeMidiInputDevices.h"
#include "tests/support/FakeWidget.h"
#include "tests/support/UiTestHelpers.h"
#include "layouts/LayoutFiles.h"
#include "ui/ThemePalette.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetTypeRegistry.h"

#include <gtest/gtest.h>

// A widget with one setting of its own, for the tests that follow widget settings through a layout.
class LayoutTestWidget final : public VizWidget
{
public:
    void saveSettings (juce::XmlElement& e) const override { e.setAttribute ("testSetting", setting); }

    void loadSettings (const juce::XmlElement& e) override
    {
        ++loads;
        setting = juce::jlimit (0, 100, e.getIntAttribute ("testSetting", setting));
    }

    int setting = 0;
    int loads = 0;
};

// A canvas on an empty application-data folder, whose factory builds a fake widget for every
// registered type and nothing for anything else (with settings: a LayoutTestWidget). The
// fixture counts what the canvas tells its owner.
class LayoutCanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getLayoutDataFolder().deleteRecursively();
        ThemePalette::globalGlowEnabled = true;
        ThemePalette::globalGlowAmount = 1.0f;
        canvas = makeCanvas();
    }

    void TearDown() override
    {
        canvas.reset();
        getLayoutDataFolder().deleteRecursively();
    }

    std::unique_ptr<WidgetCanvas> makeCanvas (bool withSettings = false)
    {
        WidgetCanvas::WidgetFactory factory = factoryOfFakes.asFunction();

        if (withSettings)
            factory = [] (const juce::String& type) -> std::unique_ptr<VizWidget>
            {
                if (findWidgetType (type) == nullptr)
                    return nullptr;

                return std::make_unique<LayoutTestWidget>();
            };

        auto c = std::make_unique<WidgetCanvas> (std::move (factory));
        c->setSize (1200, 800);
        c->onLayoutEdited = [this] { ++layoutEdits; };
        c->onLayoutWindowSize = [this] (int w, int h) { windowSizes.push_back ({ w, h }); };
        return c;
    }

    static LayoutTestWidget* settingsWidgetAt (WidgetCanvas& c, int index)
    {
        return dynamic_cast<LayoutTestWidget*> (c.frames[index]->getWidget());
    }

    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        auto xml = juce::parseXML (text);
        EXPECT_NE (xml, nullptr) << text;
        return xml;
    }

    static juce::String layoutFileText() { return getLayoutFile().loadFileAsString(); }

    uitest::LookReset lookReset;
    FakeMidiInputDevices midiDevices;
    ScopedWidgetMidiInputDevices useFakeDevices { midiDevices };
    FakeWidgetFactory factoryOfFakes;
    std::unique_ptr<WidgetCanvas> canvas;
    int layoutEdits = 0;
    std::vector<std::pair<int, int>> windowSizes;
};
