#pragma once

#include <juce_events/juce_events.h>

// The calls the program makes of an update-checker library, as a table of plain functions, so
// that the updater can run on the platform's back end or, in tests, on a recording fake. The
// result callbacks take no argument and may arrive on any thread.
using UpdaterResultCallback = void (*)();

struct UpdaterApi
{
    void (*setAppcastUrl) (const char* utf8Address);
    void (*setEdDsaPublicKey) (const char* base64Key);
    void (*setAutomaticCheckForUpdates) (int on);
    void (*setDidFindUpdateCallback) (UpdaterResultCallback);
    void (*setDidNotFindUpdateCallback) (UpdaterResultCallback);
    void (*setErrorCallback) (UpdaterResultCallback);
    void (*init)();
    void (*checkUpdateWithUi)();
    void (*cleanup)();
};

// What a check that the user asked for ends with, for the interface that tells the user.
struct UpdateNotice
{
    enum class Kind
    {
        updateAvailable,
        upToDate,
        failed,
        checksOff   // this build runs no checks (no feed, or one it refuses)
    };

    Kind kind = Kind::failed;
    juce::String newestVersion, currentVersion, failure;
};

// Shows a notice to the user, on the message thread. The engine draws nothing itself: the
// editor fills this in; while it is null a check with its interface only reports through the
// callbacks.
using UpdateNoticePresenter = void (*) (const UpdateNotice&);
extern UpdateNoticePresenter presentUpdateNotice;
