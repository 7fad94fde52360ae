#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/TemporaryHome.h"

#if defined (__SANITIZE_ADDRESS__)
// Scanner programs are started with fork(), and JUCE allocates in the child before exec. This
// AddressSanitizer does not hold its store of allocation stacks across fork, so a child could spin
// for ever on a lock that another thread held at that moment. Without allocation stacks the store
// is never touched there; faults are still caught and reported where they happen, and
// ASAN_OPTIONS=malloc_context_size=30 brings the stacks back when a report needs them.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=0";
}
#endif

int main (int argc, char** argv)
{
    // Every test process gets a home of its own, so that tests never see each other's files.
    useTemporaryHome ("harmolux-test");
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
