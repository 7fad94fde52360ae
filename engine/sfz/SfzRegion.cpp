#include "engine/sfz/SfzRegion.h"

#include "engine/sfz/SfzLog.h"

#include <cmath>
#include <functional>
#include <map>

namespace sfz
{
    namespace
    {
        // JUCE's number reader keeps the exponent in an int, which a long run of exponent digits
        // overflows; no usable value needs more than a few of them.
        bool hasOverlongExponent (const juce::String& t)
        {
            const auto marker = t.indexOfAnyOf ("eE");
            if (marker < 0)
                return false;

            const auto digits = t.substring (marker + 1).trimCharactersAtStart ("+-").trimCharactersAtStart ("0");
            return digits.initialSectionContainingOnly ("0123456789").length() > 4;
        }

        bool parseNumber (const juce::String& text, double& result)
        {
            const auto t = text.trim();
            if (t.isEmpty() || ! t.containsOnly ("0123456789+-.eE") || hasOverlongExponent (t))
                return false;
            const auto value = t.getDoubleValue();
            if (! std::isfinite (value))
                return false;
            result = value;
            return true;
        }

        // Reads a number into a field, clamped into its range.
        template <typename T>
        bool readNumber (const Opcode& op, T& field, double lo, double hi)
        {
            double v = 0.0;
            if (! parseNumber (op.value, v))
                return false;
            field = (T) juce::jlimit (lo, hi, v);
            return true;
        }

        bool readKey (const Opcode& op, int& field)
        {
            const int n = parseNoteNumber (op.value);
            if (n < 0)
                return false;
            field = n;
            return true;
        }

        // Reads one opcode into the region; false when its value is bad and the default stays.
        using Reader = std::function<bool (const Opcode&, Region&)>;

        const std::map<juce::String, Reader>& readers()
        {
            constexpr double maxFrames = 1.0e12;
            constexpr double maxSeconds = 100.0;
            static const std::map<juce::String, Reader> table {
                { "sample", [] (const Opcode& o, Region& r) { r.sample = o.value.replaceCharacter ('\\', '/'); return true; } },
                { "lokey", [] (const Opcode& o, Region& r) { return readKey (o, r.loKey); } },
                { "hikey", [] (const Opcode& o, Region& r) { return readKey (o, r.hiKey); } },
                { "key", [] (const Opcode& o, Region& r)
                  {
                      int k = -1;
                      if (! readKey (o, k)) return false;
                      r.loKey = r.hiKey = r.keyCenter = k;
                      return true;
                  } },
                { "pitch_keycenter", [] (const Opcode& o, Region& r) { return readKey (o, r.keyCenter); } },
                { "lovel", [] (const Opcode& o, Region& r) { return readNumber (o, r.loVel, 0, 127); } },
                { "hivel", [] (const Opcode& o, Region& r) { return readNumber (o, r.hiVel, 0, 127); } },
                { "pitch_keytrack", [] (const Opcode& o, Region& r) { return readNumber (o, r.keyTrack, -1200, 1200); } },
                { "transpose", [] (const Opcode& o, Region& r) { return readNumber (o, r.transpose, -127, 127); } },
                { "tune", [] (const Opcode& o, Region& r) { return readNumber (o, r.tune, -9600, 9600); } },
                { "volume", [] (const Opcode& o, Region& r) { return readNumber (o, r.volume, -144, 24); } },
                { "pan", [] (const Opcode& o, Region& r) { return readNumber (o, r.pan, -100, 100); } },
                { "amp_veltrack", [] (const Opcode& o, Region& r) { return readNumber (o, r.ampVelTrack, -100, 100); } },
                { "bend_up", [] (const Opcode& o, Region& r) { return readNumber (o, r.bendUp, -9600, 9600); } },
                { "bend_down", [] (const Opcode& o, Region& r) { return readNumber (o, r.bendDown, -9600, 9600); } },
                { "ampeg_delay", [] (const Opcode& o, Region& r) { return readNumber (o, r.ampeg.delay, 0, maxSeconds); } },
                { "ampeg_attack", [] (const Opcode& o, Region& r) { return readNumber (o, r.ampeg.attack, 0, maxSeconds); } },
                { "ampeg_hold", [] (const Opcode& o, Region& r) { return readNumber (o, r.ampeg.hold, 0, maxSeconds); } },
                { "ampeg_decay", [] (const Opcode& o, Region& r) { return readNumber (o, r.ampeg.decay, 0, maxSeconds); } },
                { "ampeg_release", [] (const Opcode& o, Region& r) { return readNumber (o, r.ampeg.release, 0, maxSeconds); } },
                { "ampeg_sustain", [] (const Opcode& o, Region& r)
                  {
                      float percent = 100.0f;
                      if (! readNumber (o, percent, 0, 100)) return false;
                      r.ampeg.sustain = percent / 100.0f;
                      return true;
                  } },
                { "trigger", [] (const Opcode& o, Region& r)
                  {
                      // first and legato need a note history this engine does not keep: they start as attack.
                      if (o.value == "release") r.trigger = Trigger::release;
                      else if (o.value == "attack" || o.value == "first" || o.value == "legato") r.trigger = Trigger::attack;
                      else return false;
                      return true;
                  } },
                { "seq_length", [] (const Opcode& o, Region& r) { return readNumber (o, r.seqLength, 1, 100); } },
                { "seq_position", [] (const Opcode& o, Region& r) { return readNumber (o, r.seqPosition, 1, 100); } },
                { "lorand", [] (const Opcode& o, Region& r) { return readNumber (o, r.loRand, 0, 1); } },
                { "hirand", [] (const Opcode& o, Region& r) { return readNumber (o, r.hiRand, 0, 1); } },
                { "loop_mode", [] (const Opcode& o, Region& r)
                  {
                      if (o.value == "no_loop") r.loopMode = LoopMode::noLoop;
                      else if (o.value == "one_shot") r.loopMode = LoopMode::oneShot;
                      else if (o.value == "loop_continuous") r.loopMode = LoopMode::continuous;
                      else if (o.value == "loop_sustain") r.loopMode = LoopMode::sustain;
                      else return false;
                      return true;
                  } },
                { "loop_start", [] (const Opcode& o, Region& r) { return readNumber (o, r.loopStart, 0, maxFrames); } },
                { "loop_end", [] (const Opcode& o, Region& r) { return readNumber (o, r.loopEnd, 0, maxFrames); } },
                { "offset", [] (const Opcode& o, Region& r) { return readNumber (o, r.offset, 0, maxFrames); } },
                { "end", [] (const Opcode& o, Region& r) { return readNumber (o, r.end, -1, maxFrames); } },
            };
            return table;
        }

        // Names the engine reads under a second spelling.
        const std::map<juce::String, juce::String>& aliases()
        {
            static const std::map<juce::String, juce::String> table {
                { "loopmode", "loop_mode" }, { "loopstart", "loop_start" }, { "loopend", "loop_end" },
                { "pitch", "tune" }, { "loop_type", "loop_mode" },
            };
            return table;
        }
    }

    int parseNoteNumber (const juce::String& text)
    {
        const auto t = text.trim().toLowerCase();
        if (t.isEmpty())
            return -1;
        if (t.containsOnly ("0123456789-+"))
        {
            const int n = t.getIntValue();
            return n >= 0 && n <= 127 ? n : (n < 0 ? 0 : 127);
        }
        static constexpr int semitones[] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
        const auto letter = t[0];
        if (letter < 'a' || letter > 'g')
            return -1;
        int note = semitones[letter - 'a'];
        int i = 1;
        if (t[i] == '#') { ++note; ++i; }
        else if (t[i] == 'b' && t.length() > 2) { --note; ++i; }
        const auto octave = t.substring (i);
        if (octave.isEmpty() || ! octave.containsOnly ("0123456789-"))
            return -1;
        return juce::jlimit (0, 127, note + (octave.getIntValue() + 1) * 12);
    }

    Region makeRegion (const ParsedRegion& parsed, std::set<juce::String>& logged)
    {
        Region region;
        region.defaultPath = parsed.defaultPath;
        const auto& table = readers();
        for (const auto& op : parsed.opcodes)
        {
            auto name = op.name;
            if (auto alias = aliases().find (name); alias != aliases().end())
                name = alias->second;
            if (auto reader = table.find (name); reader != table.end())
            {
                if (! reader->second ({ name, op.value }, region) && logged.insert ("=" + op.name).second)
                    logLine ("bad value \"" + op.value.substring (0, 40) + "\" for " + op.name + "; the default is kept");
            }
            else if (logged.insert (op.name).second)
            {
                logLine ("opcode " + op.name + " is not supported and is ignored");
            }
        }
        if (region.loKey > region.hiKey)
            std::swap (region.loKey, region.hiKey);
        if (region.loVel > region.hiVel)
            std::swap (region.loVel, region.hiVel);
        region.seqPosition = juce::jmin (region.seqPosition, region.seqLength);
        return region;
    }
}
