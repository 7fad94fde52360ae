#include <gtest/gtest.h>

#include "engine/capture/CaptureMixer.h"
#include "engine/capture/InputMeterTap.h"
#include "tests/support/FakeAudioDevices.h"

namespace
{
    constexpr int inputSlot = CaptureMixer::inputSlot;

    // A tap over fake input devices, feeding a mixer prepared at 48 kHz.
    struct TapRig
    {
        explicit TapRig (std::vector<FakeAudioDevices::InputInfo> devices)
        {
            registry->inputs = std::move (devices);
            tap.addDeviceType (FakeAudioDevices::makeType (registry));
            mixer.prepare (48000.0, 256);
            mixer.setActive (inputSlot, true);
        }

        // Blocks of a constant per channel from the open device, then one mixed block.
        juce::AudioBuffer<float> deliverAndMix (std::vector<float> levels, int blocks = 12)
        {
            // The audio thread runs on: its first pull empties the ring as the opening asked.
            juce::AudioBuffer<float> mix (2, 256);
            mixer.mixInto (mix, 256);

            for (int b = 0; b < blocks && registry->current != nullptr; ++b)
            {
                std::vector<std::vector<float>> channels;
                for (auto level : levels)
                    channels.emplace_back (256, level);
                registry->current->deliver (channels);
            }

            for (int b = 0; b < 2; ++b)
            {
                mix.clear();
                mixer.mixInto (mix, 256);
            }
            return mix;
        }

        std::shared_ptr<FakeAudioDevices::Registry> registry = std::make_shared<FakeAudioDevices::Registry>();
        CaptureMixer mixer;
        InputMeterTap tap { mixer, inputSlot };
    };
}

TEST (InputMeterTap, opensTheDefaultOrTheNamedInputOnce)
{
    TapRig rig ({ { "Built-in", 44100.0, 128 }, { "USB Interface", 48000.0, 256 } });

    ASSERT_TRUE (rig.tap.open ({}));
    EXPECT_TRUE (rig.tap.isDeviceOpen());
    EXPECT_EQ (rig.registry->current->getName(), "Built-in");
    EXPECT_EQ (rig.registry->current->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (rig.tap.getDeviceSampleRate(), 44100.0);
    EXPECT_EQ (rig.tap.getInputLatencySamples(), 128);

    ASSERT_TRUE (rig.tap.open ("USB Interface"));
    ASSERT_TRUE (rig.tap.open ("USB Interface"));
    EXPECT_EQ (rig.registry->opens, 2); // the default once, the interface once
    EXPECT_EQ (rig.tap.getDeviceName(), "USB Interface");
    EXPECT_EQ (rig.tap.getInputLatencySamples(), 256);

    rig.tap.close();
    EXPECT_FALSE (rig.tap.isDeviceOpen());
    EXPECT_FALSE (rig.tap.wasOpened());
    EXPECT_EQ (rig.registry->current, nullptr); // the device is released
}

TEST (InputMeterTap, refusedOrMissingInputsDoNotOpen)
{
    TapRig rig ({ { "Locked Mic", 48000.0, 0, 2, "Access denied" } });

    EXPECT_FALSE (rig.tap.open ("Locked Mic"));
    EXPECT_FALSE (rig.tap.open ("Not There"));
    EXPECT_FALSE (rig.tap.isDeviceOpen());
    EXPECT_FALSE (rig.tap.wasOpened());

    TapRig empty ({});
    EXPECT_FALSE (empty.tap.open ({}));
}

// Mono pushes only the first channel, which the mixer puts on both sides; otherwise the sides stay
// apart. The device's own rate goes with the audio.
TEST (InputMeterTap, pushesTheInputAtTheDeviceRate)
{
    struct Case { bool mono; float expectedRight; };
    for (const auto& c : { Case { true, 0.5f }, Case { false, -0.25f } })
    {
        SCOPED_TRACE (c.mono ? "mono" : "stereo");
        TapRig rig ({ { "Interface", 44100.0 } });
        rig.tap.mono = c.mono;
        ASSERT_TRUE (rig.tap.open ("Interface"));

        const auto mix = rig.deliverAndMix ({ 0.5f, -0.25f });
        EXPECT_EQ (rig.mixer.getSourceRate (inputSlot), 44100.0);
        EXPECT_NEAR (mix.getSample (0, 200), 0.5f, 1.0e-3f);
        EXPECT_NEAR (mix.getSample (1, 200), c.expectedRight, 1.0e-3f);
    }
}

TEST (InputMeterTap, neverMakesOutputSound)
{
    TapRig rig ({});
    std::vector<float> in (64, 0.3f), outA (64, 1.0f), outB (64, -1.0f);
    const float* inputs[] = { in.data() };
    float* outputs[] = { outA.data(), nullptr, outB.data() };

    rig.tap.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 3, 64, {});

    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (outA[(size_t) i], 0.0f);
        ASSERT_EQ (outB[(size_t) i], 0.0f);
    }
}

// An unplugged input stops: the tap no longer counts as open, and asking for the same input once
// it is back opens it again instead of answering "already open".
TEST (InputMeterTap, sameInputAgainAfterAnUnplugReopensIt)
{
    TapRig rig ({ { "USB Mic", 48000.0, 64 } });
    ASSERT_TRUE (rig.tap.open ("USB Mic"));

    rig.registry->current->unplug();
    EXPECT_FALSE (rig.tap.isDeviceOpen());
    EXPECT_TRUE (rig.tap.wasOpened());
    EXPECT_FALSE (rig.tap.open ("USB Mic")); // still gone

    rig.registry->inputs.push_back ({ "USB Mic", 48000.0, 64 });
    ASSERT_TRUE (rig.tap.open ("USB Mic"));
    EXPECT_TRUE (rig.tap.isDeviceOpen());
    EXPECT_EQ (rig.registry->opens, 2);

    const auto mix = rig.deliverAndMix ({ 0.5f, 0.5f });
    EXPECT_NEAR (mix.getSample (0, 200), 0.5f, 1.0e-3f);
}
