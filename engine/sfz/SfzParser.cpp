#include "engine/sfz/SfzParser.h"

#include "engine/sfz/SfzLog.h"

#include <map>

namespace sfz
{
    namespace
    {
        enum class Level { none, control, global, master, group, region, ignored };

        bool isNameCharacter (juce::juce_wchar c)
        {
            return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
        }

        // Removes // and /* */ comments; a block comment may span lines, so its state is kept.
        juce::String stripComments (const juce::String& line, bool& inBlockComment)
        {
            juce::String out;
            auto p = line.getCharPointer();
            while (! p.isEmpty())
            {
                const auto c = *p;
                auto next = p + 1;
                if (inBlockComment)
                {
                    if (c == '*' && *next == '/')
                    {
                        inBlockComment = false;
                        p = next + 1;
                        continue;
                    }
                    ++p;
                    continue;
                }
                if (c == '/' && *next == '/')
                    break;
                if (c == '/' && *next == '*')
                {
                    inBlockComment = true;
                    p = next + 1;
                    continue;
                }
                out += c;
                ++p;
            }
            return out;
        }

        struct State
        {
            explicit State (const ParserLimits& l) : limits (l) {}

            const ParserLimits& limits;
            ParsedInstrument result;
            Level level = Level::none;
            std::vector<Opcode> control, global, master, group;
            ParsedRegion* region = nullptr;
            juce::String defaultPath;
            std::map<juce::String, juce::String> defines;
            juce::StringArray includeStack;
            juce::StringArray unknownHeadersLogged;
            bool regionLimitLogged = false;

            void startHeader (const juce::String& name)
            {
                region = nullptr;
                if (name == "control")      { level = Level::control; control.clear(); defaultPath.clear(); }
                else if (name == "global")  { level = Level::global; global.clear(); master.clear(); group.clear(); }
                else if (name == "master")  { level = Level::master; master.clear(); group.clear(); }
                else if (name == "group")   { level = Level::group; group.clear(); }
                else if (name == "region")  { startRegion(); }
                else
                {
                    // Curves, effects and the rest have no meaning here; their opcodes are skipped.
                    level = Level::ignored;
                    if (! unknownHeadersLogged.contains (name))
                    {
                        unknownHeadersLogged.add (name);
                        logLine ("header <" + name + "> is not supported and its opcodes are ignored");
                    }
                }
            }

            void startRegion()
            {
                if ((int) result.regions.size() >= limits.maxRegions)
                {
                    level = Level::ignored;
                    if (! regionLimitLogged)
                        logLine ("more than " + juce::String (limits.maxRegions) + " regions; the rest are ignored");
                    regionLimitLogged = true;
                    return;
                }
                level = Level::region;
                auto& r = result.regions.emplace_back();
                r.defaultPath = defaultPath;
                for (auto* inherited : { &control, &global, &master, &group })
                    r.opcodes.insert (r.opcodes.end(), inherited->begin(), inherited->end());
                region = &r;
            }

            void addOpcode (const juce::String& name, const juce::String& value)
            {
                if (name == "default_path" && (level == Level::control || level == Level::none))
                {
                    defaultPath = value.replaceCharacter ('\\', '/');
                    return;
                }
                const Opcode op { name, value };
                switch (level)
                {
                    case Level::control: control.push_back (op); break;
                    case Level::global:  global.push_back (op); break;
                    case Level::master:  master.push_back (op); break;
                    case Level::group:   group.push_back (op); break;
                    case Level::region:  if (region != nullptr) region->opcodes.push_back (op); break;
                    case Level::none:
                    case Level::ignored: break;
                }
            }
        };

        juce::String substituteDefines (const juce::String& line, const State& state)
        {
            if (! line.containsChar ('$') || state.defines.empty())
                return line;
            auto out = line;
            // Longest names first, so that $AB is not read as $A followed by B.
            std::vector<std::pair<juce::String, juce::String>> byLength (state.defines.begin(), state.defines.end());
            std::sort (byLength.begin(), byLength.end(),
                       [] (const auto& a, const auto& b) { return a.first.length() > b.first.length(); });
            for (const auto& [name, value] : byLength)
                out = out.replace (name, value);
            return out;
        }

        void parseText (const juce::String& text, const juce::File& folder, State& state, int depth);

        void include (const juce::String& argument, const juce::File& folder, State& state, int depth)
        {
            const auto path = argument.trim().unquoted().replaceCharacter ('\\', '/');
            if (path.isEmpty())
            {
                logLine ("#include without a file name");
                return;
            }
            if (depth + 1 > state.limits.maxIncludeDepth)
            {
                logLine ("#include \"" + path + "\" is nested too deeply and is skipped");
                return;
            }
            if (state.result.filesRead >= state.limits.maxFiles)
            {
                logLine ("#include \"" + path + "\" skipped: more than " + juce::String (state.limits.maxFiles) + " files");
                return;
            }
            const auto file = folder.getChildFile (path);
            const auto key = file.getFullPathName();
            if (state.includeStack.contains (key))
            {
                logLine ("#include \"" + path + "\" includes itself and is skipped");
                return;
            }
            if (! file.existsAsFile() || file.getSize() > state.limits.maxFileBytes)
            {
                logLine ("#include \"" + path + "\" is missing or too large");
                return;
            }
            ++state.result.filesRead;
            state.includeStack.add (key);
            parseText (file.loadFileAsString(), folder, state, depth + 1);
            state.includeStack.removeString (key);
        }

        // Parses the header and opcode part of one line. An opcode's value runs to the next
        // "name=" or header, so that sample paths may hold spaces.
        void parseLine (const juce::String& line, State& state)
        {
            const int length = line.length();
            int i = 0;
            while (i < length)
            {
                const auto c = line[i];
                if (juce::CharacterFunctions::isWhitespace (c)) { ++i; continue; }
                if (c == '<')
                {
                    const int close = line.indexOfChar (i, '>');
                    if (close < 0)
                    {
                        logLine ("unclosed header in \"" + line.trim().substring (0, 80) + "\"");
                        return;
                    }
                    state.startHeader (line.substring (i + 1, close).trim());
                    i = close + 1;
                    continue;
                }
                int nameEnd = i;
                while (nameEnd < length && isNameCharacter (line[nameEnd]))
                    ++nameEnd;
                if (nameEnd == i || nameEnd >= length || line[nameEnd] != '=')
                {
                    // Stray text: skip the word.
                    while (i < length && ! juce::CharacterFunctions::isWhitespace (line[i]) && line[i] != '<')
                        ++i;
                    if (i == nameEnd) ++i;
                    continue;
                }
                const auto name = line.substring (i, nameEnd);
                int valueStart = nameEnd + 1;
                int valueEnd = valueStart;
                int scan = valueStart;
                while (scan < length)
                {
                    if (line[scan] == '<')
                        break;
                    if (juce::CharacterFunctions::isWhitespace (line[scan]))
                    {
                        int word = scan;
                        while (word < length && juce::CharacterFunctions::isWhitespace (line[word]))
                            ++word;
                        int wordEnd = word;
                        while (wordEnd < length && isNameCharacter (line[wordEnd]))
                            ++wordEnd;
                        if (wordEnd > word && wordEnd < length && line[wordEnd] == '=')
                            break;
                        scan = word;
                        continue;
                    }
                    ++scan;
                    valueEnd = scan;
                }
                state.addOpcode (name, line.substring (valueStart, valueEnd).trim());
                i = scan;
            }
        }

        void parseText (const juce::String& text, const juce::File& folder, State& state, int depth)
        {
            bool inBlockComment = false;
            for (const auto& rawLine : juce::StringArray::fromLines (text))
            {
                const auto line = stripComments (rawLine, inBlockComment).trim();
                if (line.isEmpty())
                    continue;
                if (line.startsWith ("#define"))
                {
                    const auto rest = line.substring (7).trim();
                    const auto name = rest.upToFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("\t", false, false).trim();
                    if (! name.startsWithChar ('$') || name.length() < 2)
                        logLine ("#define needs a $name: \"" + line.substring (0, 80) + "\"");
                    else
                        state.defines[name] = substituteDefines (rest.substring (name.length()).trim(), state);
                    continue;
                }
                if (line.startsWith ("#include"))
                {
                    include (substituteDefines (line.substring (8), state), folder, state, depth);
                    continue;
                }
                parseLine (substituteDefines (line, state), state);
            }
        }
    }

    ParsedInstrument parseSfzText (const juce::String& text, const juce::File& folder, const ParserLimits& limits)
    {
        State state (limits);
        state.result.filesRead = 1;
        parseText (text, folder, state, 0);
        return std::move (state.result);
    }

    ParsedInstrument parseSfzFile (const juce::File& file, const ParserLimits& limits)
    {
        if (! file.existsAsFile() || file.getSize() > limits.maxFileBytes)
        {
            logLine ("cannot read " + file.getFullPathName());
            return {};
        }
        State state (limits);
        state.result.filesRead = 1;
        state.includeStack.add (file.getFullPathName());
        parseText (file.loadFileAsString(), file.getParentDirectory(), state, 0);
        return std::move (state.result);
    }
}
