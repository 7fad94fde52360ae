#include "engine/hosting/DeadMansPedal.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/ScanFixtures.h"

using namespace EditorTest;

namespace
{
    struct EditorPluginScanTest : EditorFixture
    {
        void SetUp() override
        {
            EditorFixture::SetUp();
            ExternalInstrument::getPluginListFile().deleteFile();
            DeadMansPedal::getFile().deleteFile();
            ScanFixtures::copyBundle (ScanFixtures::bundle (ScanFixtures::pluginFolder(), "StereoSynth"),
                                      folder.getFile(), "StereoSynth");
        }

        void TearDown() override
        {
            ExternalInstrument::getPluginListFile().deleteFile();
            EditorFixture::TearDown();
        }

        void useScanner (bool available)
        {
            ScanOptions options;
            options.searchPath = juce::FileSearchPath (folder.getFile().getFullPathName());
            options.scannerProgram = available ? ScanFixtures::scannerProgram() : folder.getFile().getChildFile ("none");
            options.laneTimerMs = 10;
            processor.externalInstrument.setScanOptions (options);
        }

        juce::TemporaryFile folder { "plugins" };
    };
}

TEST_F (EditorPluginScanTest, FirstEditorFindsTheInstrumentsWhenTheScannerIsThere)
{
    useScanner (true);
    auto& hosted = processor.externalInstrument;
    ASSERT_FALSE (hosted.isScanCompleted());
    {
        // The scan starts once the plug-in list has been read.
        AudioPluginAudioProcessorEditor editor (processor);
        EXPECT_TRUE (ScanFixtures::pumpMessagesUntil ([&] { return hosted.isScanCompleted(); }, 30000));
    }
    ASSERT_EQ (hosted.getInstrumentTypes().size(), 1);

    // Once a scan has finished, a new editor leaves the list alone.
    AudioPluginAudioProcessorEditor again (processor);
    EXPECT_FALSE (hosted.isScanRunning());
}

TEST_F (EditorPluginScanTest, WithoutTheScannerNoEditorScansByItself)
{
    useScanner (false);
    AudioPluginAudioProcessorEditor editor (processor);
    EXPECT_FALSE (processor.externalInstrument.isScanRunning());
    EXPECT_FALSE (processor.externalInstrument.isScanCompleted());
}

TEST_F (EditorPluginScanTest, AScanTheUserStartsEndsWithWhatItFoundAndWhatItLeftOut)
{
    ScanFixtures::copyBundle (ScanFixtures::bundle (ScanFixtures::pluginFolder(), "AbortingSynth"),
                              folder.getFile(), "AbortingSynth");
    useScanner (true);
    auto& hosted = processor.externalInstrument;
    AudioPluginAudioProcessorEditor editor (processor);
    editor.setSize (1100, 740);
    auto& toast = editor.getRecordOverlay().getToast();

    // The scan the editor starts by itself on first use says nothing.
    ASSERT_TRUE (ScanFixtures::pumpMessagesUntil ([&] { return hosted.isScanCompleted(); }, 30000));
    EXPECT_EQ (toast.getText(), juce::String());

    const auto expected = "Plugin scan: 1 instrument found. Left out: AbortingSynth.vst3 (crashed the scanner).";

    // The Scan button (nothing new: the crashed file stays out) and a thorough scan from the
    // plug-in menu (which tries it again, and it crashes again) both answer.
    const std::function<void()> scans[] = {
        [&] { editor.getScanButton().triggerClick(); },
        [&] { editor.setPluginMode (1); editor.handlePluginMenuResult (4, editor.getPluginTypes()); },
    };
    for (const auto& scan : scans)
    {
        toast.setVisible (false);
        toast.show ({});
        scan();
        ASSERT_TRUE (ScanFixtures::pumpMessagesUntil ([&] { return toast.getText().isNotEmpty() && ! hosted.isScanRunning(); },
                                                      30000));
        EXPECT_EQ (toast.getText(), expected);
        EXPECT_EQ (toast.getKind(), Toast::Kind::problem);
    }
}
