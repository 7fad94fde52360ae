// What the alert at the end of a check the user asked for says and offers.
#include "editor/UpdateNoticeAlert.h"

#include <gtest/gtest.h>

TEST (UpdateNoticeAlert, OffersTheReleasePageOnlyWhenThereIsSomethingToFetchAndItIsKnown)
{
    struct Case
    {
        UpdateNotice::Kind kind;
        bool pageKnown;
        const char* title;
        const char* message;
        const char* open;
        const char* close;
    };

    const Case cases[] = {
        { UpdateNotice::Kind::updateAvailable, true, "Update available", "Harmolux 2.1 is available. You have 1.4.2.",
          "Open release page", "Later" },
        { UpdateNotice::Kind::updateAvailable, false, "Update available", "Harmolux 2.1 is available. You have 1.4.2.", "", "Later" },
        { UpdateNotice::Kind::upToDate, true, "No update", "Harmolux 1.4.2 is the newest version.", "", "OK" },
        { UpdateNotice::Kind::failed, true, "Update check failed",
          "Harmolux could not check for updates. The update feed could not be reached.", "Open release page", "Close" },
        { UpdateNotice::Kind::failed, false, "Update check failed",
          "Harmolux could not check for updates. The update feed could not be reached.", "", "Close" },
        { UpdateNotice::Kind::checksOff, true, "No update checks", "This build of Harmolux does not check for updates.",
          "Open release page", "OK" },
        { UpdateNotice::Kind::checksOff, false, "No update checks", "This build of Harmolux does not check for updates.",
          "", "OK" },
    };

    for (const auto& c : cases)
    {
        UpdateNotice notice;
        notice.kind = c.kind;
        notice.newestVersion = c.kind == UpdateNotice::Kind::upToDate ? "1.4.2" : "2.1";
        notice.currentVersion = "1.4.2";
        notice.failure = c.kind == UpdateNotice::Kind::failed ? "The update feed could not be reached." : "";

        const auto text = describeUpdateNotice (notice, c.pageKnown);
        EXPECT_EQ (text.title, c.title);
        EXPECT_EQ (text.message, c.message);
        EXPECT_EQ (text.openButton, c.open) << c.title << (c.pageKnown ? " with page" : " without page");
        EXPECT_EQ (text.closeButton, c.close);
    }
}
