// An update feed as the server sends it, through the reader the update check uses: whatever the
// bytes, the check ends in one outcome, names a version only when it did not fail, and never an
// update without one.
#include "fuzz/FuzzSupport.h"

#include "engine/update/Appcast.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using Outcome = Appcast::CheckResult::Outcome;
    const auto result = Appcast::check (data, size, "1.4.2");

    const auto failed = result.outcome == Outcome::failed;
    if (failed == result.failure.isEmpty() || failed != result.newestVersion.isEmpty())
        std::abort();

    // A version the feed named as newer must compare as newer.
    if (result.outcome == Outcome::updateAvailable
        && Appcast::compareVersions (Appcast::parseVersion (result.newestVersion), Appcast::parseVersion ("1.4.2")) <= 0)
        std::abort();

    return 0;
}
