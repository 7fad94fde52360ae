#include "editor/StandaloneHooks.h"

HideStandaloneOptionsButtonHook hideStandaloneOptionsButton = nullptr;
GetStandaloneDeviceManagerHook getStandaloneDeviceManager = nullptr;

juce::TextButton* findOptionsButton (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == "Options")
                return button;

        if (auto* found = findOptionsButton (*child))
            return found;
    }

    return nullptr;
}

bool hideOptionsButtonUnder (juce::Component& root)
{
    if (auto* button = findOptionsButton (root))
    {
        button->setVisible (false);
        return true;
    }

    return false;
}
