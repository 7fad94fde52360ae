/*
 * Offers no desktop capture: callers get null and must check.
 */
#include "engine/capture/DesktopAudioCapture.h"

std::unique_ptr<DesktopAudioCapture> createDesktopAudioCapture()
{
    return nullptr;
}
