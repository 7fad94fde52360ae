// Takes in the real program: on its own X server with JACK's dummy backend, the status bar's
// record control starts a take, keys of the on-screen keyboard are held, and the take is
// stopped; the recordings folder of the session's home then holds a WAV with sound where the
// keys were held, and a MIDI file whose notes mido reads back.
#include "tests/support/RecordingChecks.h"
#include "tests/support/StandaloneSession.h"
#include "editor/StatusBar.h"
#include "ui/FontRegistry.h"

#include <gtest/gtest.h>

using namespace StandaloneTesting;

namespace
{
    // Where the program's record control ends: the same code measures it here with the same
    // embedded fonts, and the bar places it 12 px from its left edge.
    int recordControlRight()
    {
        FontRegistry::getInstance().loadFonts();
        StatusBar::RecordControl control;
        return 12 + control.getPreferredWidth();
    }

    struct Program
    {
        bool start()
        {
            if (! session.startServers() || ! session.startProgram())
                return false;

            for (int attempt = 0; attempt < 40 && keyboardRow < 0; ++attempt)
            {
                juce::Thread::sleep (250);
                first = session.screenshot ("recording-start.png");
                if (first.isValid())
                    keyboardRow = findKeyboardRow (first, 60);
            }
            return keyboardRow > 0;
        }

        void click (int x, int y)
        {
            session.xdotool ("mousemove --window " + session.window + " " + juce::String (x) + " " + juce::String (y) + " click 1");
            juce::Thread::sleep (300);
        }

        void clickRecord() { click (40, first.getHeight() - 24); }

        // Holds two white keys near the middle of the keyboard, one after the other.
        void holdKeys()
        {
            const auto y = keyboardRow - 8;
            for (int k = 0; k < 2; ++k)
            {
                int x = first.getWidth() / 2 + k * 60;
                while (x < first.getWidth() - 1 && ! (isKeyWhite (first.getPixelAt (x, y)) && isKeyWhite (first.getPixelAt (x + 3, y))))
                    ++x;
                session.xdotool ("mousemove --window " + session.window + " " + juce::String (x + 2) + " " + juce::String (y) + " mousedown 1");
                juce::Thread::sleep (700);
                session.xdotool ("mouseup 1");
                juce::Thread::sleep (300);
            }
        }

        juce::File recordingsFolder() const
        {
            return session.home.getChildFile ("Music").getChildFile ("Harmolux Recordings");
        }

        juce::Array<juce::File> waitForFile (const juce::String& pattern)
        {
            juce::Array<juce::File> files;
            for (int attempt = 0; attempt < 30 && files.isEmpty(); ++attempt)
            {
                files = recordingsFolder().findChildFiles (juce::File::findFiles, false, pattern);
                if (files.isEmpty())
                    juce::Thread::sleep (100);
            }
            return files;
        }

        StandaloneSession session;
        juce::Image first;
        int keyboardRow = -1;
    };

    // RMS of each 50 ms stretch of the left channel.
    std::vector<double> windowRms (const juce::AudioBuffer<float>& audio, double rate)
    {
        std::vector<double> out;
        const auto n = juce::jmax (1, (int) (rate * 0.05));
        for (int start = 0; start + n <= audio.getNumSamples(); start += n)
            out.push_back ((double) audio.getRMSLevel (0, start, n));
        return out;
    }
}

TEST (StandaloneRecording, aWavTakeHasSoundWhereTheKeysWereHeld)
{
    if (const auto why = whyNotRunnable(); why.isNotEmpty())
        GTEST_SKIP() << why;
    if (! haveTool ("jackd"))
        GTEST_SKIP() << "jackd missing";

    Program program;
    ASSERT_TRUE (program.start()) << "no window with a keyboard; see " << artifactsFolder().getFullPathName();

    program.clickRecord();
    juce::Thread::sleep (500);
    program.holdKeys();
    juce::Thread::sleep (500);
    program.clickRecord();
    program.session.screenshot ("recording-wav-stopped.png");

    const auto files = program.waitForFile ("*.wav");
    ASSERT_EQ (files.size(), 1) << program.session.home.getChildFile ("app.log").loadFileAsString();
    double rate = 0.0;
    const auto audio = RecordingChecks::readWav (files[0], &rate);
    ASSERT_GT (audio.getNumSamples(), 0);
    EXPECT_GT (audio.getNumSamples(), (int) (rate * 1.5));   // at least the time the keys were held

    const auto rms = windowRms (audio, rate);
    const auto loudest = *std::max_element (rms.begin(), rms.end());
    const auto quietest = *std::min_element (rms.begin(), rms.end());
    EXPECT_GT (loudest, 0.003) << "no sound in the take";
    // Before the first key and between the keys the take is near silent.
    EXPECT_LT (quietest, loudest * 0.1);
}

TEST (StandaloneRecording, aMidiTakeHoldsTheNotesOfTheHeldKeys)
{
    if (const auto why = whyNotRunnable(); why.isNotEmpty())
        GTEST_SKIP() << why;
    if (const auto why = RecordingChecks::whyNoMido(); why.isNotEmpty())
        FAIL() << why;

    Program program;
    ASSERT_TRUE (program.start()) << "no window with a keyboard; see " << artifactsFolder().getFullPathName();

    // The format menu opens from the chooser at the record control's right end; the keyboard
    // picks its third entry. Where the X server lacks what window capture needs, the video entry
    // is greyed out and the keyboard skips it.
    program.click (recordControlRight() - 13, program.first.getHeight() - 24);
    juce::Thread::sleep (400);
    program.session.screenshot ("recording-format-menu.png");
    const auto extensions = run (program.session.onDisplay ("xdpyinfo -queryExtensions 2>/dev/null"));
    const auto videoOffered = extensions.contains ("Composite") && extensions.contains ("DAMAGE") && extensions.contains ("MIT-SHM");
    program.session.xdotool (videoOffered ? "key Down Down Down Return" : "key Down Down Return");
    juce::Thread::sleep (400);

    program.clickRecord();
    juce::Thread::sleep (300);
    program.holdKeys();
    program.clickRecord();

    const auto files = program.waitForFile ("*.mid");
    ASSERT_EQ (files.size(), 1) << "no MIDI take in " << program.recordingsFolder().getFullPathName();
    const auto dump = RecordingChecks::midoDump (files[0]);
    const auto text = dump.joinIntoString ("\n");
    EXPECT_EQ (dump[0], "type 1 tpb 480 tracks 1") << text;
    int noteOns = 0, noteOffs = 0;
    for (const auto& line : dump)
    {
        noteOns += line.contains ("note_on") && ! line.contains ("velocity=0") ? 1 : 0;
        noteOffs += line.contains ("note_off") || (line.contains ("note_on") && line.contains ("velocity=0")) ? 1 : 0;
    }
    EXPECT_EQ (noteOns, 2) << text;
    EXPECT_EQ (noteOffs, 2) << text;
}
