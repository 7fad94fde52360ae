#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Putting a saved file on the desktop's clipboard so that it pastes as a file into another
// program. The payloads are built by pure functions; the service that owns the clipboard is an
// interface, so that callers and tests need no display.

// One format on offer: a target name (a MIME type or an X11 atom name) and its bytes.
struct ClipboardPayload
{
    juce::String target;
    juce::MemoryBlock data;
};

// The file's address as a file URI: its absolute path in UTF-8 with every byte that is not an
// unreserved character or a slash percent-encoded ("/a b" -> "file:///a%20b").
juce::String makeFileUri (const juce::File& file);

// What a file manager offers for one copied file: "text/uri-list" (the URI and CR LF),
// "x-special/gnome-copied-files" ("copy", LF, the URI) and "UTF8_STRING" (the plain path).
std::vector<ClipboardPayload> makeFileClipboardPayloads (const juce::File& file);

// The file-drop record other platforms' clipboards take for a list of one file: a 20-byte header
// (list offset 20, drop point 0, 0, non-client flag 0, wide flag 1), the path in UTF-16
// little-endian without terminator, then two UTF-16 NULs; 2n + 24 bytes for n code units.
juce::MemoryBlock buildFileDropBlock (const juce::String& fullPath);

// Owns the desktop clipboard. Message thread only.
class FileClipboardService
{
public:
    virtual ~FileClipboardService() = default;

    // Takes the clipboard and offers these formats until another program takes it; false when
    // the clipboard could not be taken.
    virtual bool offer (std::vector<ClipboardPayload> payloads) = 0;

    // The service copyFileToClipboard uses: the system's, made on first use, unless a stand-in
    // was installed.
    static FileClipboardService& getDefault();

    // Installs a stand-in (null puts the system's back).
    static void setDefault (FileClipboardService* service);
};

// The system's clipboard service (an X11 CLIPBOARD owner, X11FileClipboard.cpp).
std::unique_ptr<FileClipboardService> createSystemFileClipboard();
