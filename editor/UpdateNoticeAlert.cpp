#include "editor/UpdateNoticeAlert.h"

#include "engine/update/UpdateSettings.h"

UpdateNoticeText describeUpdateNotice (const UpdateNotice& notice, bool releasePageKnown)
{
    UpdateNoticeText text;

    switch (notice.kind)
    {
        case UpdateNotice::Kind::updateAvailable:
            text.title = "Update available";
            text.message = "Harmolux " + notice.newestVersion + " is available. You have " + notice.currentVersion + ".";
            text.closeButton = "Later";
            break;

        case UpdateNotice::Kind::upToDate:
            text.title = "No update";
            text.message = "Harmolux " + notice.currentVersion + " is the newest version.";
            text.closeButton = "OK";
            return text;

        case UpdateNotice::Kind::failed:
            text.title = "Update check failed";
            text.message = "Harmolux could not check for updates. " + notice.failure;
            text.closeButton = "Close";
            break;

        case UpdateNotice::Kind::checksOff:
            text.title = "No update checks";
            text.message = "This build of Harmolux does not check for updates.";
            text.closeButton = "OK";
            break;
    }

    if (releasePageKnown)
        text.openButton = "Open release page";

    return text;
}

void showUpdateNoticeAlert (const UpdateNotice& notice)
{
    const auto releasePage = UpdateSettings::fromBuild().releasePage;
    const auto offerPage = isHttpsAddress (releasePage);
    const auto text = describeUpdateNotice (notice, offerPage);

    const auto icon = notice.kind == UpdateNotice::Kind::failed ? juce::MessageBoxIconType::WarningIcon
                                                                : juce::MessageBoxIconType::InfoIcon;
    auto options = juce::MessageBoxOptions().withIconType (icon).withTitle (text.title).withMessage (text.message);

    if (text.openButton.isEmpty())
    {
        juce::AlertWindow::showAsync (options.withButton (text.closeButton), nullptr);
        return;
    }

    juce::AlertWindow::showAsync (options.withButton (text.openButton).withButton (text.closeButton),
                                  [releasePage] (int result)
                                  {
                                      // The first button answers 1.
                                      if (result == 1)
                                          juce::URL (releasePage).launchInDefaultBrowser();
                                  });
}
