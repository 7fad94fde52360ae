#pragma once

#include <juce_core/juce_core.h>

namespace WidgetSettings
{
    // A widget's integer layout attribute: absent gives the fallback; text that is not a number
    // gives the fallback with a log line; a number outside lo..hi is clamped with a log line.
    int readInt (const juce::XmlElement& e, const char* key, int fallback, int lo, int hi);
}
