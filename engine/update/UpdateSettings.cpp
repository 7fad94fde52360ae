#include "engine/update/UpdateSettings.h"

#ifndef HARMOLUX_UPDATE_FEED_URL
 #define HARMOLUX_UPDATE_FEED_URL ""
#endif
#ifndef HARMOLUX_RELEASE_PAGE_URL
 #define HARMOLUX_RELEASE_PAGE_URL ""
#endif
#ifndef HARMOLUX_UPDATE_SIGNING_KEY
 #define HARMOLUX_UPDATE_SIGNING_KEY ""
#endif

UpdateSettings UpdateSettings::fromBuild()
{
    return { juce::String (HARMOLUX_UPDATE_FEED_URL).trim(),
             juce::String (HARMOLUX_UPDATE_SIGNING_KEY).trim(),
             juce::String (HARMOLUX_RELEASE_PAGE_URL).trim() };
}

juce::String UpdateSettings::whyChecksCannotRun() const
{
    if (feedAddress.isEmpty() || releasePage.isEmpty())
        return "this build has no update feed address or release page, so no checks run";

    if (! isHttpsAddress (feedAddress))
        return "the update feed address is not an https address (" + feedAddress + "), so no checks run";

    if (! isHttpsAddress (releasePage))
        return "the release page is not an https address (" + releasePage + "), so no checks run";

    return {};
}

bool isHttpsAddress (const juce::String& address)
{
    const auto scheme = juce::String ("https://");
    if (! address.startsWithIgnoreCase (scheme) || address.containsAnyOf (" \t\r\n"))
        return false;

    // A host must follow: "https://" alone or "https:///path" goes nowhere.
    const auto rest = address.substring (scheme.length());
    const auto host = rest.upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false);
    return host.isNotEmpty() && ! host.startsWithChar (':');
}
