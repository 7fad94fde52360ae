#pragma once

#include "canvas/VizWidget.h"
#include "canvas/WidgetTypeRegistry.h"

#include <memory>
#include <vector>

// A widget that records how the framework drives it, so that canvas and frame tests need none
// of the real widgets.
class FakeWidget final : public VizWidget
{
public:
    FakeWidget() = default;
    explicit FakeWidget (WidgetMidiInputDevices& devices) : VizWidget (devices) {}

    void setMusicState (const MusicState& s) override { states.push_back (s); }
    void refresh() override { ++refreshes; }
    void setColorMap (int index) override { colorMaps.push_back (index); }
    void setGlobalKeyIndex (int keyIndex) override { keyIndices.push_back (keyIndex); }
    int getOwnKeyIndex() const override { return ownKey; }
    bool acceptsMidiInput() const override { return true; }
    void fontChanged() override { ++fontChanges; }

    std::vector<MusicState> states;
    std::vector<int> colorMaps;
    std::vector<int> keyIndices;
    int refreshes = 0;
    int fontChanges = 0;
    int ownKey = -1;
};

// A factory that builds a FakeWidget for every registered type id and nothing for others;
// it remembers what it built.
struct FakeWidgetFactory
{
    std::vector<FakeWidget*> built;

    std::unique_ptr<VizWidget> operator() (const juce::String& typeId)
    {
        if (findWidgetType (typeId) == nullptr && typeId != "unregistered")
            return nullptr;

        auto w = std::make_unique<FakeWidget>();
        built.push_back (w.get());
        return w;
    }

    /** A callable for the canvas that forwards to this factory. */
    std::function<std::unique_ptr<VizWidget> (const juce::String&)> asFunction()
    {
        return [this] (const juce::String& id) { return (*this) (id); };
    }
};
