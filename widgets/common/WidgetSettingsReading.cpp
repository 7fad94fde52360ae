#include "widgets/common/WidgetSettingsReading.h"

#include "layouts/LayoutFiles.h"

namespace
{
    bool looksLikeAnInteger (const juce::String& text)
    {
        auto t = text.trim();
        if (t.startsWithChar ('-') || t.startsWithChar ('+'))
            t = t.substring (1);
        return t.isNotEmpty() && juce::CharacterFunctions::isDigit (t[0]);
    }
}

namespace WidgetSettings
{
    int readInt (const juce::XmlElement& e, const char* key, int fallback, int lo, int hi)
    {
        if (! e.hasAttribute (key))
            return fallback;

        if (! looksLikeAnInteger (e.getStringAttribute (key)))
        {
            juce::Logger::writeToLog ("Layout: " + e.getTagName() + " attribute " + key + " \""
                                      + e.getStringAttribute (key).substring (0, 40) + "\" is not a number; the default is used");
            return fallback;
        }

        return LayoutRead::readInt (e, key, fallback, lo, hi);
    }
}
