// Showing a saved file: its folder goes to the opener as one argument that no shell reads, so a
// folder name with quotes or command substitutions stays a name.
#include "editor/FileReveal.h"

#include <gtest/gtest.h>

TEST (FileReveal, theFolderReachesTheProgramAsOneArgumentUntouched)
{
    const auto root = juce::File::createTempFile ("reveal");
    ASSERT_TRUE (root.createDirectory());
    const auto marker = root.getChildFile ("pwned");
    const auto argsFile = root.getChildFile ("args.txt");
    const auto folder = root.getChildFile ("takes \"$(touch " + marker.getFullPathName() + ")\" `touch x`; ls");
    ASSERT_TRUE (folder.createDirectory());

    // A stand-in opener that writes what it was given, one argument a line.
    const auto program = root.getChildFile ("fake-open");
    program.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + argsFile.getFullPathName().quoted() + "\n", false, false, "\n");
    ASSERT_TRUE (program.setExecutePermission (true));

    ASSERT_TRUE (FileReveal::startProgramOn (program, folder));
    for (int i = 0; i < 50 && ! argsFile.existsAsFile(); ++i)
        juce::Thread::sleep (20);
    juce::Thread::sleep (50);

    EXPECT_EQ (argsFile.loadFileAsString(), folder.getFullPathName() + "\n");
    EXPECT_FALSE (marker.exists());
    EXPECT_FALSE (FileReveal::startProgramOn (root.getChildFile ("missing"), folder));
    root.deleteRecursively();
}

TEST (FileReveal, aFileIsShownThroughItsFolderAndNothingIsShownForLessThanAFolder)
{
    const auto root = juce::File::createTempFile ("reveal-seam");
    ASSERT_TRUE (root.createDirectory());
    const auto file = root.getChildFile ("take.wav");
    file.replaceWithText ("x");

    juce::Array<juce::File> opened;
    FileReveal::setOpener ([&opened] (const juce::File& f) { opened.add (f); return true; });
    EXPECT_TRUE (FileReveal::reveal (file));
    EXPECT_TRUE (FileReveal::reveal (root));
    EXPECT_FALSE (FileReveal::reveal ({}));
    EXPECT_FALSE (FileReveal::reveal (root.getChildFile ("gone").getChildFile ("take.wav")));
    FileReveal::setOpener ({});

    EXPECT_EQ (opened, (juce::Array<juce::File> { root, root }));
    root.deleteRecursively();
}
