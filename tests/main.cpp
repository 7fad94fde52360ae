#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <sys/stat.h>

// Every test process gets a home and configuration folder of its own, so that logs,
// preferences and layouts never touch the user's files or another test's.
static void useTemporaryHome()
{
    char pattern[] = "/tmp/harmolux-test-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
    {
        const std::string home (dir);
        ::setenv ("HOME", home.c_str(), 1);
        const std::string config = home + "/.config";
        ::mkdir (config.c_str(), 0700);
        ::setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    }
}

int main (int argc, char** argv)
{
    useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
