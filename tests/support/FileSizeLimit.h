#pragma once

// Runs tests of this test program again in a child process whose files may not grow past a
// limit, with SIGXFSZ ignored so that a write past it fails instead of ending the process: a
// disk that fills up, without a disk. The child tests find their folder in an environment
// variable, skip without it, and leave what they saw in report.txt there.
#include <juce_core/juce_core.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace FileSizeLimit
{
    inline constexpr const char* folderVariable = "HARMOLUX_FILE_SIZE_LIMIT_FOLDER";

    // The folder a child test works in, or an empty File outside such a child.
    inline juce::File childFolder()
    {
        const auto* path = std::getenv (folderVariable);
        return path != nullptr ? juce::File (path) : juce::File();
    }

    struct Result
    {
        bool exitedNormally = false;
        int exitCode = -1;
        juce::String report;
    };

    // Runs the tests that match the filter in the child, with the limit in bytes.
    inline Result runChild (const juce::String& gtestFilter, rlim_t limitBytes)
    {
        Result result;
        const auto folder = juce::File::createTempFile ("file-size-limit");
        if (! folder.createDirectory())
            return result;

        char exePath[4096] = {};
        if (::readlink ("/proc/self/exe", exePath, sizeof (exePath) - 1) <= 0)
            return result;

        // Everything the child needs is made before fork: after it only exec-safe calls follow.
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e)
            envStrings.emplace_back (*e);
        envStrings.push_back (std::string (folderVariable) + "=" + folder.getFullPathName().toStdString());
        std::vector<char*> envp;
        for (auto& s : envStrings)
            envp.push_back (s.data());
        envp.push_back (nullptr);

        std::string arg0 = exePath, filter = "--gtest_filter=" + gtestFilter.toStdString();
        char* argv[] = { arg0.data(), filter.data(), nullptr };
        struct rlimit limit { limitBytes, limitBytes };

        const auto pid = ::fork();
        if (pid < 0)
            return result;

        if (pid == 0)
        {
            ::signal (SIGXFSZ, SIG_IGN);
            ::setrlimit (RLIMIT_FSIZE, &limit);
            ::execve (exePath, argv, envp.data());
            ::_exit (127);
        }

        int status = 0;
        ::waitpid (pid, &status, 0);
        result.exitedNormally = WIFEXITED (status);
        result.exitCode = result.exitedNormally ? WEXITSTATUS (status) : -1;
        result.report = folder.getChildFile ("report.txt").loadFileAsString();
        folder.deleteRecursively();
        return result;
    }
}
