#include "widgets/WidgetCatalogue.h"

#include "widgets/WidgetServices.h"
#include "widgets/audio/LoudnessWidget.h"
#include "widgets/audio/OscilloscopeWidget.h"
#include "widgets/audio/SpectrogramWidget.h"
#include "widgets/audio/SpectrumWidget.h"
#include "widgets/audio/StereometerWidget.h"
#include "widgets/audio/VuMeterWidget.h"
#include "widgets/audio/WaveformWidget.h"
#include "widgets/rhythm/BeatBarWidget.h"
#include "widgets/rhythm/MetronomeStripWidget.h"
#include "widgets/theory/ChordNameWidget.h"
#include "widgets/theory/ChromaticStripWidget.h"
#include "widgets/theory/CircleOfFifthsWidget.h"
#include "widgets/theory/KeyBadgeWidget.h"
#include "widgets/theory/KeyboardWidget.h"
#include "widgets/theory/MusicStaffWidget.h"
#include "widgets/theory/NotePillsWidget.h"
#include "widgets/theory/PadGridWidget.h"

namespace
{
    std::unique_ptr<VizWidget> buildKeyboard (const WidgetServices& services)
    {
        return std::make_unique<KeyboardWidget> (services.keyboardState, services.getSustainState, services.setSustainState);
    }

    std::unique_ptr<VizWidget> buildPadGrid (const WidgetServices& services)
    {
        return std::make_unique<PadGridWidget> (services.keyboardState, services.getNoteVelocityForPads);
    }

    // Widgets that follow the metronome record.
    template <typename Widget>
    std::unique_ptr<VizWidget> buildOnMetronome (const WidgetServices& services)
    {
        return std::make_unique<Widget> (services.metronome);
    }

    // The audio widgets, which read the processor's visualiser tap.
    template <typename Widget>
    std::unique_ptr<VizWidget> buildOnTap (const WidgetServices& services)
    {
        return std::make_unique<Widget> (services.visualiserTap);
    }

    // Widgets that need nothing but the music state the editor hands every widget.
    template <typename Widget>
    std::unique_ptr<VizWidget> buildPlain (const WidgetServices&)
    {
        return std::make_unique<Widget>();
    }
}

const std::vector<WidgetCatalogueEntry>& getWidgetCatalogue()
{
    // A function-local static: built on first use, thread-safe, then read-only.
    static const std::vector<WidgetCatalogueEntry> catalogue {
        { { "keyboard",       "Keyboard",         12, 1, 4, 1 }, buildKeyboard },
        { { "chordName",      "Chord Name",        4, 2, 2, 1 }, buildPlain<ChordNameWidget> },
        { { "circleOfFifths", "Circle of Fifths",  4, 4, 2, 2 }, buildPlain<CircleOfFifthsWidget> },
        { { "notePills",      "Now Playing",       6, 1, 2, 1 }, buildPlain<NotePillsWidget> },
        { { "chromaticStrip", "Chromatic Strip",   4, 1, 2, 1 }, buildPlain<ChromaticStripWidget> },
        { { "keyBadge",       "Key Badge",         2, 1, 1, 1 }, buildPlain<KeyBadgeWidget> },
        { { "musicStaff",     "Staff",             6, 4, 2, 1 }, buildPlain<MusicStaffWidget> },
        { { "padGrid",        "Pad Grid",          4, 4, 2, 2 }, buildPadGrid },
        { { "metronome",      "Metronome",         5, 1, 1, 1 }, buildOnMetronome<MetronomeStripWidget> },
        { { "beatBar",        "Beat Bar",          5, 1, 1, 1 }, buildOnMetronome<BeatBarWidget> },
        { { "spectrum",       "Spectrum",          6, 3, 3, 2 }, buildOnTap<SpectrumWidget> },
        { { "spectrogram",    "Spectrogram",       8, 4, 4, 2 }, buildOnTap<SpectrogramWidget> },
        { { "oscilloscope",   "Oscilloscope",      6, 3, 3, 2 }, buildOnTap<OscilloscopeWidget> },
        { { "waveform",       "Waveform",          8, 2, 4, 1 }, buildOnTap<WaveformWidget> },
        { { "vuMeter",        "VU Meter",          2, 4, 1, 2 }, buildOnTap<VuMeterWidget> },
        { { "loudness",       "Loudness",          3, 3, 2, 2 }, buildOnTap<LoudnessWidget> },
        { { "stereometer",    "Stereometer",       4, 4, 2, 2 }, buildOnTap<StereometerWidget> },
    };

    return catalogue;
}

std::unique_ptr<VizWidget> buildCatalogueWidget (const juce::String& typeId, const WidgetServices& services)
{
    for (const auto& entry : getWidgetCatalogue())
        if (entry.info.typeId == typeId)
            return entry.build != nullptr ? entry.build (services) : nullptr;

    return nullptr;
}

//==============================================================================
// The canvas's registry, declared in canvas/WidgetTypeRegistry.h, is the info column of the catalogue.
const std::vector<WidgetTypeInfo>& getWidgetTypes()
{
    static const std::vector<WidgetTypeInfo> types = []
    {
        std::vector<WidgetTypeInfo> infos;
        infos.reserve (getWidgetCatalogue().size());

        for (const auto& entry : getWidgetCatalogue())
            infos.push_back (entry.info);

        return infos;
    }();

    return types;
}

const WidgetTypeInfo* findWidgetType (const juce::String& typeId)
{
    for (const auto& t : getWidgetTypes())
        if (t.typeId == typeId)
            return &t;

    return nullptr;
}
