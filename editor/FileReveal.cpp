#include "editor/FileReveal.h"

#include <sys/wait.h>
#include <unistd.h>

namespace
{
    FileReveal::Opener& currentOpener()
    {
        static FileReveal::Opener opener;
        return opener;
    }

    juce::String findXdgOpen()
    {
        for (auto* dir : { "/usr/bin", "/usr/local/bin", "/bin" })
        {
            const auto f = juce::File (dir).getChildFile ("xdg-open");
            if (f.existsAsFile())
                return f.getFullPathName();
        }
        return {};
    }
}

namespace FileReveal
{
    bool reveal (const juce::File& fileOrFolder)
    {
        if (fileOrFolder.getFullPathName().isEmpty())
            return false;

        const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
        if (! folder.isDirectory())
            return false;

        auto& opener = currentOpener();
        return opener != nullptr ? opener (folder) : openWithXdgOpen (folder);
    }

    void setOpener (Opener opener)
    {
        currentOpener() = std::move (opener);
    }

    bool openWithXdgOpen (const juce::File& folder)
    {
        const auto program = findXdgOpen();
        if (program.isEmpty())
        {
            juce::Logger::writeToLog ("Reveal: xdg-open was not found.");
            return false;
        }

        return startProgramOn (juce::File (program), folder);
    }

    bool startProgramOn (const juce::File& program, const juce::File& folder)
    {
        if (! program.existsAsFile())
            return false;

        // Everything is made before fork; the child only calls what is safe there.
        std::string path = program.getFullPathName().toStdString(), argument = folder.getFullPathName().toStdString();
        char* argv[] = { path.data(), argument.data(), nullptr };

        const auto child = ::fork();
        if (child < 0)
            return false;

        if (child == 0)
        {
            // A grandchild runs the opener, so nothing is left for this program to reap.
            ::setsid();
            if (::fork() == 0)
            {
                ::execv (argv[0], argv);
                ::_exit (127);
            }
            ::_exit (0);
        }

        int status = 0;
        ::waitpid (child, &status, 0);
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
}
