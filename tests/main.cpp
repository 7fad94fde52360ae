#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/TemporaryHome.h"

int main (int argc, char** argv)
{
    // Every test process gets a home of its own, so that tests never see each other's files.
    useTemporaryHome ("harmolux-test");
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
