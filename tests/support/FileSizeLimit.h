#pragma once

// Runs tests of this test program again in a child process whose files may not grow past a
// limit, with SIGXFSZ ignored so that a write past it fails instead of ending the process: a
// disk that fills up, without a disk. The child tests find their folder in an environment
// variable, skip without it, and leave what they saw in report.txt there.
#include <juce_core/juce_core.h>

#include <csignal>
#include <spawn.h>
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

        // The child gets its limit from prlimit and its ignored SIGXFSZ from the shell's trap (an
        // ignored signal stays ignored across exec). It is started with posix_spawn rather than
        // fork: code run between fork and exec in a child of a sanitizer build can spin for ever
        // on a lock another thread held at the fork. The leak check is left out in the child, whose
        // only job is to see writes fail.
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string (*e).rfind ("ASAN_OPTIONS=", 0) != 0)
                envStrings.emplace_back (*e);
        const auto* asanOptions = std::getenv ("ASAN_OPTIONS");
        envStrings.push_back (std::string ("ASAN_OPTIONS=") + (asanOptions != nullptr ? std::string (asanOptions) + ":" : std::string())
                              + "detect_leaks=0");
        envStrings.push_back (std::string (folderVariable) + "=" + folder.getFullPathName().toStdString());
        std::vector<char*> envp;
        for (auto& s : envStrings)
            envp.push_back (s.data());
        envp.push_back (nullptr);

        const auto limitText = std::to_string (limitBytes);
        std::string prlimit = "/usr/bin/prlimit", fsize = "--fsize=" + limitText + ":" + limitText, sh = "/bin/sh",
                    dashC = "-c", script = "trap '' XFSZ; exec \"$0\" \"$1\"", exe = exePath,
                    filter = "--gtest_filter=" + gtestFilter.toStdString();
        char* argv[] = { prlimit.data(), fsize.data(), sh.data(), dashC.data(), script.data(), exe.data(), filter.data(), nullptr };

        pid_t pid = 0;
        if (::posix_spawn (&pid, prlimit.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return result;

        int status = 0;
        ::waitpid (pid, &status, 0);
        result.exitedNormally = WIFEXITED (status);
        result.exitCode = result.exitedNormally ? WEXITSTATUS (status) : -1;
        result.report = folder.getChildFile ("report.txt").loadFileAsString();
        folder.deleteRecursively();
        return result;
    }
}
