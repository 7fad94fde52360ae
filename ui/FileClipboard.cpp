#include "ui/FileClipboard.h"

namespace
{
    FileClipboardService* standIn = nullptr;

    bool isUnreserved (juce::uint8 c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    }

    juce::MemoryBlock utf8Bytes (const juce::String& text)
    {
        const auto* utf8 = text.toRawUTF8();
        return { utf8, std::strlen (utf8) };
    }

    void appendLittleEndian (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.writeByte ((char) ((value >> (8 * i)) & 0xFF));
    }
}

juce::String makeFileUri (const juce::File& file)
{
    static const char* const hex = "0123456789ABCDEF";
    juce::String uri ("file://");

    for (const auto* p = reinterpret_cast<const juce::uint8*> (file.getFullPathName().toRawUTF8()); *p != 0; ++p)
    {
        if (isUnreserved (*p))
            uri << (char) *p;
        else
            uri << '%' << hex[*p >> 4] << hex[*p & 0x0F];
    }

    return uri;
}

std::vector<ClipboardPayload> makeFileClipboardPayloads (const juce::File& file)
{
    const auto uri = makeFileUri (file);
    return { { "text/uri-list", utf8Bytes (uri + "\r\n") },
             { "x-special/gnome-copied-files", utf8Bytes ("copy\n" + uri) },
             { "UTF8_STRING", utf8Bytes (file.getFullPathName()) } };
}

juce::MemoryBlock buildFileDropBlock (const juce::String& fullPath)
{
    juce::MemoryOutputStream out;
    appendLittleEndian (out, 20, 4);   // where the file list starts
    appendLittleEndian (out, 0, 4);    // drop point x
    appendLittleEndian (out, 0, 4);    // drop point y
    appendLittleEndian (out, 0, 4);    // not in the non-client area
    appendLittleEndian (out, 1, 4);    // wide characters

    for (auto units = fullPath.toUTF16(); ! units.isEmpty();)
    {
        // CharPointer_UTF16 yields code points; split those beyond the BMP into surrogates.
        const auto c = (juce::uint32) units.getAndAdvance();
        if (c >= 0x10000)
        {
            appendLittleEndian (out, 0xD800 + ((c - 0x10000) >> 10), 2);
            appendLittleEndian (out, 0xDC00 + ((c - 0x10000) & 0x3FF), 2);
        }
        else
        {
            appendLittleEndian (out, c, 2);
        }
    }

    appendLittleEndian (out, 0, 4);    // end of the path, end of the list
    return out.getMemoryBlock();
}

FileClipboardService& FileClipboardService::getDefault()
{
    if (standIn != nullptr)
        return *standIn;

    // Lives as long as the program: the clipboard's content must outlast whoever copied it.
    static const auto systemClipboard = createSystemFileClipboard();
    return *systemClipboard;
}

void FileClipboardService::setDefault (FileClipboardService* service)
{
    standIn = service;
}
