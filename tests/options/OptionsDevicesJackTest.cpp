// The Devices page on a real device manager playing through JACK's dummy backend: the driver,
// output device, rate and buffer rows show what the server runs at.
#include "options/OptionsPanel.h"

#include "tests/support/StandaloneSession.h"

#include <gtest/gtest.h>

TEST (OptionsDevicesJack, ShowsTheDummyServersDeviceRateAndBuffer)
{
    if (! StandaloneTesting::haveTool ("jackd"))
        GTEST_SKIP() << "jackd missing";

    StandaloneTesting::DummyJackServer jack;
    ASSERT_TRUE (jack.start()) << "the dummy JACK server did not start: " << jack.log.loadFileAsString();

    juce::AudioDeviceManager manager;
    manager.getAvailableDeviceTypes();
    manager.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr) << "no JACK device opened";

    OptionsPanel panel;
    panel.setSize (820, 640);
    panel.setDeviceManager (&manager);

    EXPECT_EQ (panel.driverCombo.getText(), "JACK");
    EXPECT_TRUE (panel.driverCombo.isVisible());
    EXPECT_TRUE (panel.outputCombo.getText().isNotEmpty());
    EXPECT_EQ (panel.rateCombo.getNumItems(), 1);
    EXPECT_EQ (panel.rateCombo.getText(), "48000 Hz");
    EXPECT_EQ (panel.bufferCombo.getText(), "512 (10.7 ms)");

    // The manager's own change message refreshes the page without touching the device.
    auto* device = manager.getCurrentAudioDevice();
    manager.sendChangeMessage();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (manager.getCurrentAudioDevice(), device);
    EXPECT_EQ (panel.bufferCombo.getText(), "512 (10.7 ms)");

    panel.setDeviceManager (nullptr);
    manager.closeAudioDevice();
}
