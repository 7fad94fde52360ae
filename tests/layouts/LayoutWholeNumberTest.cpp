#include "layouts/LayoutFiles.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

TEST (LayoutReading, IntegersFallBackOnTextAndClampRanges)
{
    struct Case { const char* value; int expected; bool logged; };
    const Case cases[] {
        { "3", 3, false }, { " 4 ", 4, false }, { "+2", 2, false }, { "-0", 0, false }, { "004", 4, false },
        { "9", 5, true }, { "-4", 0, true }, { "99999999999999999999", 5, true }, { "-99999999999999999999", 0, true },
        { "nan", 1, true }, { "inf", 1, true }, { "x", 1, true }, { "", 1, true }, { "2.5", 2, false }, { "3abc", 1, true },
        { "--3", 1, true }, { "+-3", 1, true }, { "1e3", 5, true }, { "\xc3\xa9", 1, true },
    };

    CapturingLogger log;
    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&log);

    for (const auto& c : cases)
    {
        log.lines.clear();
        juce::XmlElement e ("Widget");
        e.setAttribute ("n", juce::String::fromUTF8 (c.value));
        EXPECT_EQ (LayoutRead::readInt (e, "n", 1, 0, 5), c.expected) << c.value;
        EXPECT_EQ (log.lines.size(), c.logged ? 1 : 0) << c.value;
    }

    log.lines.clear();
    EXPECT_EQ (LayoutRead::readInt (juce::XmlElement ("Widget"), "n", 4, 0, 5), 4);
    EXPECT_TRUE (log.lines.isEmpty());

    juce::Logger::setCurrentLogger (previous);
}
