#include <gtest/gtest.h>

#include "engine/recording/VideoFileWriter.h"
#include "tests/support/MediaProbe.h"

#include <cmath>
#include <vector>

namespace
{
    // Writes one second of moving grey frames at 30 fps with explicit time stamps and a
    // 440 Hz sine at half scale, the way a take hands them over.
    class VideoFileWriterTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! MediaProbe::haveFfmpeg())
                GTEST_SKIP() << "ffmpeg and ffprobe are needed to read the written files";
            folder = juce::File::createTempFile ("video-writer");
            folder.createDirectory();
        }

        void TearDown() override { folder.deleteRecursively(); }

        VideoWriterFormat formatFor (const juce::String& name) const
        {
            VideoWriterFormat f;
            f.file = folder.getChildFile (name);
            f.inputWidth = 320;
            f.inputHeight = 240;
            f.encodedWidth = 160;
            f.encodedHeight = 120;
            f.fps = 30;
            f.sampleRate = 48000;
            return f;
        }

        static void writeOneSecond (VideoFileWriter& writer, const VideoWriterFormat& f)
        {
            std::vector<std::uint8_t> frame ((size_t) (f.inputWidth * f.inputHeight * 4));
            std::vector<float> audio (2 * 1600);
            std::int64_t sampleIndex = 0;

            for (int i = 0; i < 30; ++i)
            {
                std::fill (frame.begin(), frame.end(), (std::uint8_t) (i * 8));
                ASSERT_TRUE (writer.writeVideoFrame (frame.data(), f.inputWidth * 4, (std::int64_t) i * 1000000 / 30));

                for (size_t k = 0; k < audio.size() / 2; ++k, ++sampleIndex)
                    audio[2 * k] = audio[2 * k + 1] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) sampleIndex / 48000.0);
                ASSERT_TRUE (writer.writeAudio (audio.data(), 1600));
            }
        }

        juce::File folder;
    };
}

TEST_F (VideoFileWriterTest, writesH264AndAacThatFfprobeReads)
{
    VideoFileWriter writer;
    const auto f = formatFor ("take.mp4");
    ASSERT_EQ (writer.open (f), juce::String());
    writeOneSecond (writer, f);
    ASSERT_TRUE (writer.finish());

    const auto probed = MediaProbe::probe (f.file);
    const auto video = MediaProbe::streamOfType (probed, "video");
    const auto audio = MediaProbe::streamOfType (probed, "audio");

    EXPECT_EQ (video["codec_name"].toString(), "h264");
    EXPECT_EQ ((int) video["width"], 160);
    EXPECT_EQ ((int) video["height"], 120);
    EXPECT_EQ (video["pix_fmt"].toString(), "yuv420p");
    EXPECT_NEAR (video["duration"].toString().getDoubleValue(), 1.0, 0.1);

    EXPECT_EQ (audio["codec_name"].toString(), "aac");
    EXPECT_EQ (audio["sample_rate"].toString(), "48000");
    EXPECT_EQ ((int) audio["channels"], 2);
    EXPECT_NEAR (audio["duration"].toString().getDoubleValue(), 1.0, 0.1);

    // The sine comes back at its level, so the samples reached the encoder whole.
    const auto sound = MediaProbe::decodedSound (f.file);
    ASSERT_GT (sound.size(), 40000u);
    float peak = 0.0f;
    for (size_t i = 4800; i < 40000; ++i)
        peak = std::max (peak, std::abs (sound[i]));
    EXPECT_NEAR (peak, 0.5f, 0.05f);
}

TEST_F (VideoFileWriterTest, suffixChoosesTheContainerAndZeroBitRatesTakeTheDefaults)
{
    const struct { const char* name; const char* brand; } cases[] = {
        { "take.mov", "qt  " },
        { "take.mp4", "isom" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VideoFileWriter writer;
        const auto f = formatFor (c.name);
        ASSERT_EQ (writer.open (f), juce::String());
        EXPECT_EQ (writer.getVideoBitrate(), 160 * 120 * 30 / 8);
        EXPECT_EQ (writer.getAudioBitrate(), 192000);
        writeOneSecond (writer, f);
        ASSERT_TRUE (writer.finish());

        const auto probed = MediaProbe::probe (f.file);
        EXPECT_EQ (probed["format"]["tags"]["major_brand"].toString(), c.brand);
    }
}

TEST_F (VideoFileWriterTest, failedOpenSaysWhyAndLeavesNoFile)
{
    auto badRate = formatFor ("rate.mp4");
    badRate.sampleRate = 12345;
    auto noFolder = formatFor ("x.mp4");
    noFolder.file = folder.getChildFile ("missing").getChildFile ("x.mp4");

    const struct { const char* what; VideoWriterFormat format; const char* sentence; } cases[] = {
        { "sample rate the encoder refuses", badRate, "Could not add the audio stream." },
        { "folder that does not exist", noFolder, "Could not create the video file." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VideoFileWriter writer;
        EXPECT_EQ (writer.open (c.format), juce::String (c.sentence));
        EXPECT_FALSE (writer.isOpen());
        EXPECT_FALSE (c.format.file.exists());
        EXPECT_FALSE (writer.writeVideoFrame (nullptr, 0, 0));
        EXPECT_FALSE (writer.finish());
    }
}

TEST_F (VideoFileWriterTest, aTakeWithoutFramesIsNotWritten)
{
    VideoFileWriter writer;
    const auto f = formatFor ("empty.mp4");
    ASSERT_EQ (writer.open (f), juce::String());
    std::vector<float> audio (2 * 4800, 0.1f);
    writer.writeAudio (audio.data(), 4800);
    EXPECT_FALSE (writer.finish());
}
