#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The four layouts that ship with the program, in the order they are seeded.
struct FactoryLayout
{
    juce::String name;
    juce::String text;   // a complete layout document
};

const std::vector<FactoryLayout>& getFactoryLayouts();
