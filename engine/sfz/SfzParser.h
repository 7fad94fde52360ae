#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace sfz
{
    // One opcode as written, name and value both trimmed.
    struct Opcode
    {
        juce::String name;
        juce::String value;
    };

    // A region with everything it inherits, in order: control, global, master, group, then its own
    // opcodes, so that a later opcode of the same name overrides an earlier one.
    struct ParsedRegion
    {
        std::vector<Opcode> opcodes;
        juce::String defaultPath; // the <control> default_path in force where the region was written
    };

    struct ParsedInstrument
    {
        std::vector<ParsedRegion> regions;
        int filesRead = 0;
    };

    struct ParserLimits
    {
        int maxIncludeDepth = 16;
        int maxFiles = 256;
        juce::int64 maxFileBytes = 16 * 1024 * 1024;
        int maxRegions = 65536;
    };

    // Parses SFZ text whose #include paths are relative to folder. Problems (unknown headers, include
    // loops, missing or too deep includes) are logged and leave the rest of the text in force.
    ParsedInstrument parseSfzText (const juce::String& text, const juce::File& folder,
                                   const ParserLimits& limits = {});

    // Reads and parses a file; an unreadable file gives no regions.
    ParsedInstrument parseSfzFile (const juce::File& file, const ParserLimits& limits = {});
}
