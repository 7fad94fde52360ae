#pragma once

#include <juce_core/juce_core.h>

// A layout document whose one widget holds elements nested `depth` levels deep (17 bytes a
// level). Read, it would set 20 columns, the light theme and a key badge; a parser that recurses
// once per element runs out of stack long before its end.
inline juce::String deeplyNestedLayout (int depth = 30000)
{
    return "<HarmoluxLayout cols=\"20\" themeMode=\"1\"><Widget type=\"keyBadge\">"
         + juce::String::repeatedString ("<Widget>", depth)
         + juce::String::repeatedString ("</Widget>", depth)
         + "</Widget></HarmoluxLayout>";
}
