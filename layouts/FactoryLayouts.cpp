#include "layouts/FactoryLayouts.h"

#include "HarmoluxBinaryData.h"

const std::vector<FactoryLayout>& getFactoryLayouts()
{
    static const std::vector<FactoryLayout> layouts = []
    {
        const auto text = [] (const char* data, int size) { return juce::String::fromUTF8 (data, size); };

        return std::vector<FactoryLayout> {
            { "Wide Layout", text (HarmoluxBinaryData::FactoryWideLayout_xml, HarmoluxBinaryData::FactoryWideLayout_xmlSize) },
            { "Meter Layout", text (HarmoluxBinaryData::FactoryMeterLayout_xml, HarmoluxBinaryData::FactoryMeterLayout_xmlSize) },
            { "Mobile Layout", text (HarmoluxBinaryData::FactoryMobileLayout_xml, HarmoluxBinaryData::FactoryMobileLayout_xmlSize) },
            { "Teaching Layout", text (HarmoluxBinaryData::FactoryTeachingLayout_xml, HarmoluxBinaryData::FactoryTeachingLayout_xmlSize) },
        };
    }();

    return layouts;
}
