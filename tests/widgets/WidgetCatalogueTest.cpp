/*
 * Checks that the widget catalogue, the function that builds widgets by id and the type registry
 * agree with each other. The fixture supplies services backed by its own members, and
 * buildCatalogueWidget gets them together with an id; a hand-written map then says which class
 * must come out. The keyboard test follows one built widget back into those services, through the
 * sustain callbacks and a simulated key press. The last test needs no services and compares
 * catalogue and registry row by row, so their order matters too.
 */
#include <gtest/gtest.h>

#include "canvas/WidgetTypeRegistry.h"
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
#include "tests/support/WidgetTestHelpers.h"

#include <map>
#include <set>

namespace
{
    // Services that record what the widgets ask of them.
    struct WidgetCatalogueTest : ::testing::Test
    {
        juce::MidiKeyboardState keyboardState;
        MetronomeSettings metronome;
        VisualiserTap visualiserTap;
        bool sustain = false;
        int sustainSets = 0;

        // Initialised from the members above, so it has to stay below them. The sustain callbacks
        // capture this and read the fixture at the time of the call, which lets a test change
        // sustain after a widget is built.
        const WidgetServices services { keyboardState, metronome, visualiserTap,
                                        [this] { return sustain; },
                                        [this] (bool on) { sustain = on; ++sustainSets; },
                                        [] (int) { return 100; } };
    };

    // Gives false for null and true for subclasses as well. Each instantiation has the same
    // signature, so it fits the map below as a plain function pointer.
    template <typename WidgetType>
    bool isA (const VizWidget* w) { return dynamic_cast<const WidgetType*> (w) != nullptr; }

    // The class each built type must give; a row that gains a builder is added here.
    const std::map<juce::String, bool (*) (const VizWidget*)>& expectedClasses()
    {
        // Built once and returned by reference, so iterators from find and end in separate calls
        // belong to the same map and may be compared.
        static const std::map<juce::String, bool (*) (const VizWidget*)> classes {
            { "keyboard",  isA<KeyboardWidget> },
            { "chordName", isA<ChordNameWidget> },
            { "circleOfFifths", isA<CircleOfFifthsWidget> },
            { "notePills", isA<NotePillsWidget> },
            { "chromaticStrip", isA<ChromaticStripWidget> },
            { "keyBadge", isA<KeyBadgeWidget> },
            { "musicStaff", isA<MusicStaffWidget> },
            { "padGrid", isA<PadGridWidget> },
            { "metronome", isA<MetronomeStripWidget> },
            { "beatBar", isA<BeatBarWidget> },
            { "vuMeter", isA<VuMeterWidget> },
            { "loudness", isA<LoudnessWidget> },
            { "stereometer", isA<StereometerWidget> },
            { "oscilloscope", isA<OscilloscopeWidget> },
            { "waveform", isA<WaveformWidget> },
            { "spectrum", isA<SpectrumWidget> },
            { "spectrogram", isA<SpectrogramWidget> },
        };
        return classes;
    }
}

TEST_F (WidgetCatalogueTest, rowsWithABuilderBuildTheirOwnClassAndTheOthersGiveNull)
{
    int built = 0;

    for (const auto& entry : getWidgetCatalogue())
    {
        const auto& id = entry.info.typeId;
        SCOPED_TRACE (id);
        auto widget = buildCatalogueWidget (id, services);
        const auto expected = expectedClasses().find (id);

        if (entry.build == nullptr)
        {
            EXPECT_EQ (widget, nullptr);
            EXPECT_EQ (expected, expectedClasses().end()) << "listed as built but has no builder";
            continue;
        }

        // Counted so that the final check catches the opposite mismatch: a listed class whose id
        // has no catalogue row would leave built below the map's 17 entries.
        ++built;
        ASSERT_NE (widget, nullptr);
        ASSERT_NE (expected, expectedClasses().end()) << "built, but not listed in this test";
        EXPECT_TRUE (expected->second (widget.get()));

        // Every call makes a widget of its own.
        EXPECT_NE (buildCatalogueWidget (id, services), widget);
    }

    EXPECT_EQ (built, (int) expectedClasses().size());
}

TEST_F (WidgetCatalogueTest, unknownAndWronglyCasedIdsBuildNothing)
{
    // Lookup is by exact id: case is not folded, and a trailing space or newline is not trimmed.
    for (const char* id : { "Keyboard", "chordname", "keyboard ", "", "piano", "chordName\n" })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (buildCatalogueWidget (id, services), nullptr);
    }
}

TEST_F (WidgetCatalogueTest, keyboardIsBoundToTheServicesItWasBuiltWith)
{
    auto widget = buildCatalogueWidget ("keyboard", services);
    auto* keyboard = dynamic_cast<KeyboardWidget*> (widget.get());
    ASSERT_NE (keyboard, nullptr);

    // The sustain switch is read and written through the services, not held by the widget.
    keyboard->onSustainChanged (true);
    EXPECT_TRUE (sustain);
    EXPECT_EQ (sustainSets, 1);
    // Changed behind the widget's back: a copy kept from the earlier call would still say true.
    sustain = false;
    EXPECT_FALSE (keyboard->getSustainState());

    // A key pressed on it plays into the services' keyboard state.
    // The keyboard finds the key under the mouse through the window that shows it.
    keyboard->setSize (800, 200);
    keyboard->addToDesktop (0);
    keyboard->setVisible (true);
    auto& keys = keyboard->getKeyboard();
    // Taken after the size is set, since the key rectangles follow from it. For a key starting at
    // y 0 and 100 high, the press lands at y 80.
    const auto c = keys.getRectangleForKey (60);
    const juce::Point<float> onC (c.getCentreX(), c.getY() + 0.8f * c.getHeight()); // below the black keys
    keys.mouseDown (WidgetTest::mouseAt (keys, onC));
    EXPECT_TRUE (keyboardState.isNoteOn (1, 60));
    keys.mouseUp (WidgetTest::mouseAt (keys, onC, false));
    EXPECT_FALSE (keyboardState.isNoteOn (1, 60));
}

TEST (WidgetCatalogue, registryIsTheCataloguesInfoColumn)
{
    const auto& catalogue = getWidgetCatalogue();
    const auto& types = getWidgetTypes();
    // Equal sizes are required before the loop, which indexes both lists with the same i.
    ASSERT_EQ (types.size(), catalogue.size());
    EXPECT_EQ (&catalogue, &getWidgetCatalogue());

    std::set<juce::String> ids;

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& info = catalogue[i].info;
        SCOPED_TRACE (info.typeId);
        EXPECT_TRUE (ids.insert (info.typeId).second) << "the id is listed twice";
        EXPECT_EQ (types[i].typeId, info.typeId);
        EXPECT_EQ (types[i].displayName, info.displayName);
        EXPECT_EQ (types[i].defaultCols, info.defaultCols);
        EXPECT_EQ (types[i].defaultRows, info.defaultRows);
        EXPECT_EQ (types[i].minCols, info.minCols);
        EXPECT_EQ (types[i].minRows, info.minRows);
        // Compares addresses: the lookup must return the registry's own element, not a copy or
        // another row with the same id.
        EXPECT_EQ (findWidgetType (info.typeId), &types[i]);

        // A widget never starts smaller than it may be made.
        EXPECT_GE (info.defaultCols, info.minCols);
        EXPECT_GE (info.defaultRows, info.minRows);
        // With the two checks above, these minimums also keep the default size at one column and
        // one row or more.
        EXPECT_GE (info.minCols, 1);
        EXPECT_GE (info.minRows, 1);
    }
}
