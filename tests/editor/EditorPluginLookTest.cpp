// A plug-in instance's look and sound travel in the host's project; layout.xml is shared by every
// instance. An editor that opens must keep what the host restored with its own instance.
#include "tests/support/EditorTestHelpers.h"

using namespace EditorTest;

namespace
{
    constexpr juce::uint32 blueAccent = 0xFF3366FF, redAccent = 0xFFE0402A;

    // A layout.xml that another instance wrote: dark, red, the CP80, the internal instrument chosen.
    void writeSharedLayout()
    {
        juce::XmlElement root (LayoutKeys::rootTag);
        root.setAttribute ("themeMode", 0);
        root.setAttribute ("accentColour", juce::String ((juce::int64) redAccent));
        root.setAttribute ("canvasBgDim", 0.1);
        root.setAttribute ("vizColorMap", 3);
        root.setAttribute ("uiSize", 2);
        root.setAttribute ("pluginMode", 0);
        root.setAttribute ("internalInstrument", "cp80");
        auto* widget = root.createNewChildElement (LayoutKeys::widgetTag);
        widget->setAttribute ("type", "chordName");
        widget->setAttribute ("gx", 0);
        widget->setAttribute ("gy", 0);
        widget->setAttribute ("gw", 4);
        widget->setAttribute ("gh", 2);
        ASSERT_TRUE (writeLayoutDocument (getLayoutFile(), root));
    }

    // The state a host keeps for an instance that is light, blue, on the Wurlitzer and a hosted plug-in.
    juce::MemoryBlock projectState()
    {
        auto source = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        source->themeMode = 1;
        source->accentColour = blueAccent;
        source->canvasBgDim = 0.6f;
        source->vizColorMap = 1;
        source->setInternalInstrument ("wurlitzer");
        source->soundSource.store (SoundSource::hostedPlugin);
        juce::MemoryBlock state;
        source->getStateInformation (state);
        return state;
    }

    struct EditorPluginLookTest : ::testing::Test
    {
        void SetUp() override
        {
            removeLayoutFiles();
            ASSERT_TRUE (writeTextFileSafely (getFactorySeededMarkerFile(), "1"));
        }

        void TearDown() override { removeLayoutFiles(); }

        uitest::LookReset lookReset;
    };
}

TEST_F (EditorPluginLookTest, RestoredInstanceKeepsItsOwnLookAndSoundWhenItsEditorOpens)
{
    const auto state = projectState();
    writeSharedLayout();

    auto plugin = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (plugin->themeMode, 1);

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        AudioPluginAudioProcessorEditor editor (*plugin);

        EXPECT_EQ (plugin->themeMode, 1);
        EXPECT_EQ (plugin->accentColour, blueAccent);
        EXPECT_FLOAT_EQ (plugin->canvasBgDim, 0.6f);
        EXPECT_EQ (plugin->vizColorMap, 1);
        EXPECT_EQ (plugin->internalInstrument.get(), "wurlitzer");
        EXPECT_EQ (plugin->soundSource.load(), (int) SoundSource::hostedPlugin);
        EXPECT_EQ (editor.getPluginMode(), 1);
        EXPECT_EQ (getThemeMode(), 1);

        // What only the editor holds still comes from the layout, and so do the widgets.
        EXPECT_FLOAT_EQ (editor.getUiScale(), 1.1f);
        ASSERT_EQ (editor.getCanvas()->frames.size(), 1);

        // Later reads are the user's own choice (a preset, undo): they apply as usual.
        auto doc = editor.getCanvas()->createLayoutXml (false);
        doc->setAttribute ("themeMode", 0);
        editor.getCanvas()->readLayoutXml (*doc, false);
        EXPECT_EQ (plugin->themeMode, 0);
        plugin->themeMode = 1;
    }
}

TEST_F (EditorPluginLookTest, FreshInstanceAndTheStandaloneTakeTheSharedLayoutsLook)
{
    writeSharedLayout();

    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        SCOPED_TRACE (type);
        const auto state = projectState();
        auto p = ProcessorTestSupport::makeProcessor (type);

        // The standalone restores its own state from its settings file, and still reads layout.xml.
        if (type == juce::AudioProcessor::wrapperType_Standalone)
            p->setStateInformation (state.getData(), (int) state.getSize());

        AudioPluginAudioProcessorEditor editor (*p);
        EXPECT_EQ (p->themeMode, 0);
        EXPECT_EQ (p->accentColour, redAccent);
        EXPECT_EQ (p->vizColorMap, 3);
        EXPECT_EQ (p->internalInstrument.get(), "cp80");
        EXPECT_EQ (editor.getPluginMode(), 0);
    }
}

// A host that loads one of its presets while the editor is open restores the state under it: the
// editor's look and the header follow on its next frame, without sending the values back.
TEST_F (EditorPluginLookTest, AStateRestoredWhileTheEditorIsOpenReachesItsLookAndHeader)
{
    writeSharedLayout();
    auto plugin = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    AudioPluginAudioProcessorEditor editor (*plugin);
    ASSERT_EQ (getThemeMode(), 0);
    ASSERT_EQ (editor.getPluginMode(), 0);

    auto source = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    source->themeMode = 1;
    source->accentColour = blueAccent;
    source->synth.masterGain.store (0.25f);
    source->soundSource.store (SoundSource::hostedPlugin);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    int sentBack = 0;
    editor.getVolumeSlider().onValueChange = [&sentBack] { ++sentBack; };
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    editor.timerCallback();

    // The editor paints with the restored theme as its own, whatever another instance put in force.
    applyTheme (0, redAccent);
    editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (getThemeMode(), 1);
    EXPECT_EQ (ThemePalette::accent.getARGB(), blueAccent);
    EXPECT_DOUBLE_EQ (editor.getVolumeSlider().getValue(), 0.25);
    EXPECT_EQ (editor.getPluginMode(), 1);
    EXPECT_EQ (sentBack, 0);

    // A state that cannot be read changes nothing.
    plugin->setStateInformation ("junk", 4);
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (editor.getVolumeSlider().getValue(), 0.25);
}
