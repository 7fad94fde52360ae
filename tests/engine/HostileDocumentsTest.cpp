// The smallest documents known to hang, crash or lose data in a reader that trusts its parser,
// each through the entry point that meets it in use: the host's state, prefs.xml and the
// layout reader of the canvas.
#include "engine/ProcessorState.h"
#include "engine/SafeXmlReader.h"
#include "engine/SettingsXml.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/LayoutCanvasFixture.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/Watchdog.h"

#include <cmath>
#include <string>

namespace
{
    enum class Reader { state, prefs, layout };
    enum class Outcome { read, refused };

    // Each reader's root, an attribute that shows the document was read, and an attribute it
    // reads as a number.
    struct ReaderDocument
    {
        Reader reader;
        const char* name;
        const char* root;
        const char* marker;
        const char* number;
    };

    constexpr ReaderDocument readers[] = {
        { Reader::state, "state", "HarmoluxState", "themeMode=\"1\"", "metroBpm" },
        { Reader::prefs, "prefs", "HarmoluxPrefs", "glowAmount=\"0.5\"", "savedAccents" },
        { Reader::layout, "layout", "HarmoluxLayout", "cols=\"20\"", "rows" },
    };

    std::string repeated (const std::string& s, int times)
    {
        std::string result;
        for (int i = 0; i < times; ++i)
            result += s;
        return result;
    }

    // A document pattern: {root} is the reader's root tag, {marker} its marker attribute and
    // {number} the name of an attribute it reads as a number.
    struct Pattern
    {
        const char* name;
        std::string text;
        Outcome outcome;
    };

    const std::vector<Pattern>& patterns()
    {
        static const std::vector<Pattern> list {
            { "a processing instruction followed by text", "<{root} {marker}><?x?>y</{root}>", Outcome::read },
            { "a character reference cut at the end", "<{root} {marker}>&#x", Outcome::refused },
            { "a surrogate character reference", "<{root} {marker}>&#xD800;</{root}>", Outcome::refused },
            { "a byte that is never UTF-8", "<{root} {marker}>\xff", Outcome::refused },
            { "a lead byte at the end", "<{root} {marker} x=\"Caf\xc3", Outcome::refused },
            { "an overlong UTF-8 form", "<{root} {marker} x=\"\xc0\xaf\"/>", Outcome::refused },
            { "a zero byte inside", std::string ("<{root} {marker}>") + '\0' + "</{root}>", Outcome::refused },
            { "a quote in a start tag before deep nesting", "<{root} {marker}><a\"" + repeated ("<b>", 50000), Outcome::refused },
            { "well-formed nesting deeper than the cap", "<{root} {marker}>" + repeated ("<b>", 100000)
                                                              + repeated ("</b>", 100000) + "</{root}>", Outcome::refused },
            { "an exponent of ten digits", "<{root} {marker} {number}=\"1e3093484490\"/>", Outcome::read },
            { "a number in words", "<{root} {marker} {number}=\"twelve\"/>", Outcome::read },
        };
        return list;
    }

    std::string documentFor (const Pattern& pattern, const ReaderDocument& r)
    {
        auto text = pattern.text;
        for (auto [key, value] : { std::pair { "{root}", r.root }, std::pair { "{marker}", r.marker }, std::pair { "{number}", r.number } })
            for (auto at = text.find (key); at != std::string::npos; at = text.find (key))
                text.replace (at, std::strlen (key), value);
        return text;
    }

    // The bytes as copyXmlToBinary lays them out, with the terminating zero it counts.
    juce::MemoryBlock packState (const std::string& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size() + 1);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return block;
    }

    struct HostileDocumentsTest : LayoutCanvasTest
    {
        void SetUp() override
        {
            LayoutCanvasTest::SetUp();
            processor = ProcessorTestSupport::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);

            // After the processor, which installs the program's own logger.
            previousLogger = juce::Logger::getCurrentLogger();
            juce::Logger::setCurrentLogger (&log);
        }

        void TearDown() override
        {
            juce::Logger::setCurrentLogger (previousLogger);
            processor.reset();
            ProcessorState::getPrefsFile().deleteFile();
            LayoutCanvasTest::TearDown();
        }

        // Reads the bytes through the reader's entry point; true when the marker took effect.
        bool readThrough (Reader reader, const std::string& bytes, AudioPluginAudioProcessor& p)
        {
            const auto prefs = ProcessorState::getPrefsFile();

            switch (reader)
            {
                case Reader::state:
                {
                    prefs.deleteFile();
                    p.themeMode = 0;
                    const auto block = packState (bytes);
                    p.setStateInformation (block.getData(), (int) block.getSize());
                    return p.themeMode == 1;
                }

                case Reader::prefs:
                {
                    p.glowAmount = 1.0f;
                    EXPECT_TRUE (prefs.replaceWithData (bytes.data(), bytes.size()));
                    p.loadPrefs();
                    return p.glowAmount == 0.5f;
                }

                case Reader::layout:
                {
                    canvas->cols = 12;
                    EXPECT_TRUE (getLayoutFile().replaceWithData (bytes.data(), bytes.size()));
                    canvas->loadLayoutFile();
                    return canvas->cols == 20;
                }
            }

            return false;
        }

        std::unique_ptr<AudioPluginAudioProcessor> processor;
        CapturingLogger log;
        juce::Logger* previousLogger = nullptr;
    };
}

TEST_F (HostileDocumentsTest, eachReaderFinishesWithItsDocumentedResult)
{
    auto& p = processor;
    const auto keptPrefs = ProcessorState::getPrefsFile().getSiblingFile ("prefs.xml.unreadable");

    for (const auto& pattern : patterns())
    {
        for (const auto& r : readers)
        {
            const auto bytes = documentFor (pattern, r);
            const auto label = std::string (r.name) + " with " + pattern.name;
            SCOPED_TRACE (label);
            keptPrefs.deleteFile();
            log.lines.clear();

            bool read = false;
            {
                const Watchdog bound ("Reading the " + label, std::chrono::seconds (30));
                read = readThrough (r.reader, bytes, *p);
            }

            EXPECT_EQ (read, pattern.outcome == Outcome::read);

            if (pattern.outcome == Outcome::refused)
            {
                EXPECT_TRUE (log.contains ("could not be read")) << log.lines.joinIntoString ("\n");

                // prefs.xml is moved aside whole, never overwritten.
                if (r.reader == Reader::prefs)
                {
                    juce::MemoryBlock kept;
                    EXPECT_TRUE (keptPrefs.loadFileAsData (kept));
                    EXPECT_EQ (kept, juce::MemoryBlock (bytes.data(), bytes.size()));
                }
            }

            // A number that is not one is ignored: the values in force stay usable.
            EXPECT_TRUE (std::isfinite (p->metronome.bpm.load()));
            EXPECT_DOUBLE_EQ (p->metronome.bpm.load(), 120.0);
            EXPECT_TRUE (p->savedAccents.empty());
            EXPECT_TRUE (canvas->rows >= 2 && canvas->rows <= 32);
        }
    }
}

// The fuzz targets start from real documents; each seed must still be one its reader accepts.
TEST_F (HostileDocumentsTest, theFuzzSeedsAreDocumentsTheirReadersAccept)
{
    const juce::File corpus (juce::String (HARMOLUX_SOURCE_DIR) + "/fuzz/corpus");
    const auto seedsOf = [&] (const char* target)
    {
        return corpus.getChildFile (target).findChildFiles (juce::File::findFiles, false);
    };

    ASSERT_FALSE (seedsOf ("state").isEmpty());
    for (const auto& seed : seedsOf ("state"))
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes));
        processor->themeMode = 0;
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (processor->themeMode, 1) << seed.getFileName();
    }

    for (const auto& seed : seedsOf ("prefs"))
        EXPECT_NE (SafeXmlReader::readFile (seed, SettingsXml::maxPrefsFileBytes).document, nullptr) << seed.getFileName();

    ASSERT_GE (seedsOf ("layout").size(), 4);
    for (const auto& seed : seedsOf ("layout"))
    {
        ASSERT_TRUE (seed.copyFileTo (getLayoutFile()));
        EXPECT_TRUE (canvas->loadLayoutFile()) << seed.getFileName();
    }

    EXPECT_FALSE (log.contains ("could not be read")) << log.lines.joinIntoString ("\n");
}
