#include "engine/hosting/ScannerProtocol.h"
#include "scanner/PluginScannerSubprocess.h"

#include <memory>

// A console program that describes VST3 files for the program over a pipe, so that a plug-in
// that crashes or hangs while it loads takes only this process down.
class PluginScannerApplication final : public juce::JUCEApplication
{
public:
    PluginScannerApplication() = default;
    ~PluginScannerApplication() override { subprocess.reset(); }

    const juce::String getApplicationName() override { return "ZentrovaPluginScanner"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }

    // Each scan lane runs a scanner of its own.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        subprocess = std::make_unique<PluginScannerSubprocess>();

        if (! subprocess->initialiseFromCommandLine (commandLine, ScannerProtocol::processId,
                                                     ScannerProtocol::connectionTimeoutMs))
            quit();
    }

    void shutdown() override { subprocess.reset(); }

private:
    std::unique_ptr<PluginScannerSubprocess> subprocess;
};

static juce::JUCEApplicationBase* createScannerApplication()
{
    return new PluginScannerApplication();
}

// JUCE's application main with this application as its factory.
int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createScannerApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
