#include <benchmark/benchmark.h>

#include "tests/support/FakeMidiInputDevices.h"
#include "canvas/VizWidget.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetTypeRegistry.h"

namespace
{
class CountingWidget final : public VizWidget
{
public:
    using VizWidget::VizWidget;
    void setMusicState (const MusicState& s) override { lastSize = s.notes.size(); }
    size_t lastSize = 0;
};

// The per-tick cost of a widget whose own input has not changed: one atomic read.
void pollOwnInputIdle (benchmark::State& state)
{
    FakeMidiInputDevices devices;
    devices.plug ("Keys", "k");
    CountingWidget widget (devices);
    widget.setMidiDevice ("k", "Keys");
    widget.pollOwnMidiInput();

    for (auto _ : state)
        widget.pollOwnMidiInput();
}

// A tick after a note arrived: the velocity walk, the music state and the chord.
void pollOwnInputChanged (benchmark::State& state)
{
    FakeMidiInputDevices devices;
    devices.plug ("Keys", "k");
    CountingWidget widget (devices);
    widget.setMidiDevice ("k", "Keys");

    for (int n : { 48, 52, 55, 59 })
        devices.send ("k", juce::MidiMessage::noteOn (1, n, (juce::uint8) 90));

    const auto toggle = juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90);

    for (auto _ : state)
    {
        devices.send ("k", toggle);
        widget.pollOwnMidiInput();
        benchmark::DoNotOptimize (widget.lastSize);
    }
}

// One main-input change given to a canvas of all seventeen widget types.
void broadcastToSeventeenWidgets (benchmark::State& state)
{
    FakeMidiInputDevices devices;
    ScopedWidgetMidiInputDevices scope (devices);
    WidgetCanvas canvas ([] (const juce::String&) { return std::make_unique<CountingWidget>(); });
    canvas.setSize (1200, 740);

    for (const auto& t : getWidgetTypes())
        canvas.addWidget (t.typeId, 0, 0, (float) t.defaultCols, (float) t.defaultRows, {});

    const auto music = makeMusicState ({ 55, 60, 64, 67 });

    for (auto _ : state)
        canvas.broadcastMusicState (music);
}
} // namespace

BENCHMARK (pollOwnInputIdle)->Unit (benchmark::kNanosecond);
BENCHMARK (pollOwnInputChanged)->Unit (benchmark::kNanosecond);
BENCHMARK (broadcastToSeventeenWidgets)->Unit (benchmark::kNanosecond);
