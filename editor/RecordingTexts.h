#pragma once

// What the editor tells the user about recordings, in one place for the commands and their tests.
namespace RecordingTexts
{
    inline constexpr const char* copiedSuffix = " copied to clipboard";
    inline constexpr const char* clipboardFailedPrefix = "Clipboard: failed to copy ";
    inline constexpr const char* audioTakeFailed = "Recording failed: the WAV file could not be written";
    inline constexpr const char* midiTakeFailed = "Could not save the MIDI file; it is kept until it can be saved";
    inline constexpr const char* videoUnavailable = "Video recording is not available here, recording audio instead";
    inline constexpr const char* recordingsFolderTitle = "Choose recordings folder";
    inline constexpr const char* videoFolderTitle = "Choose video folder";
}

// What kind of recording notifySavedFile announces.
namespace SavedFileKind
{
    enum : int { audio = 0, video = 1, midi = 2 };

    inline const char* labelFor (int kind) noexcept
    {
        return kind == video ? "Video" : kind == midi ? "MIDI" : "Audio";
    }
}
