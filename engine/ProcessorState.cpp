#include "engine/ProcessorState.h"

#include "engine/EngineConfig.h"
#include "engine/PluginProcessor.h"
#include "engine/SafeFileWriter.h"
#include "engine/SafeXmlReader.h"
#include "engine/SettingsXml.h"
#include "engine/StandaloneSettingsFile.h"
#include "engine/hosting/DeadMansPedal.h"
#include "engine/hosting/LoadingMarker.h"

#include <mutex>

namespace ProcessorState
{
int snapBitDepth (int bits) noexcept
{
    if (bits < 20)
        return 16;
    return bits < 28 ? 24 : 32;
}

int normaliseVideoFps (int fps) noexcept
{
    return fps == 30 ? 30 : 60;
}

namespace
{
    bool isUsableMidiInputId (const juce::String& identifier)
    {
        return identifier.isNotEmpty() && identifier.length() <= maxMidiInputIdLength;
    }
}

void noteMidiInputTurnedOff (juce::StringArray& turnedOff, const juce::String& identifier, bool off)
{
    if (! isUsableMidiInputId (identifier))
        return;

    turnedOff.removeString (identifier);
    if (! off)
        return;

    turnedOff.add (identifier);
    while (turnedOff.size() > maxMidiInputsTurnedOff)
        turnedOff.remove (0);
}

std::unique_ptr<juce::XmlElement> midiInputsOffToXml (const juce::StringArray& turnedOff)
{
    if (turnedOff.isEmpty())
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (midiInputsOffTag);
    for (const auto& identifier : turnedOff)
        element->createNewChildElement (midiInputOffTag)->setAttribute ("identifier", identifier);
    return element;
}

juce::StringArray midiInputsOffFromXml (const juce::XmlElement* element)
{
    juce::StringArray turnedOff;
    if (element == nullptr)
        return turnedOff;

    int ignored = 0;
    for (auto* device : element->getChildWithTagNameIterator (midiInputOffTag))
    {
        const auto identifier = device->getStringAttribute ("identifier");
        if (isUsableMidiInputId (identifier) && ! turnedOff.contains (identifier))
            noteMidiInputTurnedOff (turnedOff, identifier, true);
        else
            ++ignored;
    }

    if (ignored > 0)
        juce::Logger::writeToLog ("Processor state: " + juce::String (ignored)
                                  + " turned-off MIDI inputs were ignored (no usable identifier, or listed twice).");
    return turnedOff;
}

juce::File getPrefsFile()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile (EngineConfig::productFolderName);
    folder.createDirectory();
    return folder.getChildFile ("prefs.xml");
}

void removeStaleTemporaryFiles()
{
    static std::once_flag once;
    std::call_once (once, []
    {
        juce::StringArray names;
        for (const auto& file : { getPrefsFile(), ExternalInstrument::getPluginListFile(), LoadingMarker::getFile(),
                                  DeadMansPedal::getFile() })
            names.add (file.getFileName());

        SafeFileWriter::removeStaleTemporaryFiles (getPrefsFile().getParentDirectory(), names);
    });
}

namespace
{
    constexpr std::pair<unsigned, const char*> prefsAttributes[] {
        { PrefsKey::savedAccents, "savedAccents" },
        { PrefsKey::glowEnabled, "glowEnabled" },
        { PrefsKey::glowAmount, "glowAmount" },
        { PrefsKey::globalFont, "globalFont" },
    };

    template <typename T>
    unsigned bitIfDiffering (const std::optional<T>& a, const std::optional<T>& b, unsigned bit)
    {
        return (! a.has_value() || ! b.has_value() || *a != *b) ? bit : 0u;
    }
}

unsigned differingPrefs (const PrefsValues& a, const PrefsValues& b)
{
    return bitIfDiffering (a.savedAccents, b.savedAccents, PrefsKey::savedAccents)
         | bitIfDiffering (a.glowEnabled, b.glowEnabled, PrefsKey::glowEnabled)
         | bitIfDiffering (a.glowAmount, b.glowAmount, PrefsKey::glowAmount)
         | bitIfDiffering (a.globalFont, b.globalFont, PrefsKey::globalFont);
}

unsigned missingPrefs (const juce::XmlElement& document)
{
    unsigned keys = 0;
    for (const auto& [key, name] : prefsAttributes)
        if (! document.hasAttribute (name))
            keys |= key;
    return keys;
}

void writePrefs (juce::XmlElement& document, const PrefsValues& values, unsigned keys)
{
    if ((keys & PrefsKey::savedAccents) != 0 && values.savedAccents.has_value())
        document.setAttribute ("savedAccents", SettingsXml::joinColours (*values.savedAccents));
    if ((keys & PrefsKey::glowEnabled) != 0 && values.glowEnabled.has_value())
        document.setAttribute ("glowEnabled", *values.glowEnabled ? 1 : 0);
    if ((keys & PrefsKey::glowAmount) != 0 && values.glowAmount.has_value())
        document.setAttribute ("glowAmount", (double) *values.glowAmount);
    if ((keys & PrefsKey::globalFont) != 0 && values.globalFont.has_value())
        document.setAttribute ("globalFont", *values.globalFont);
}
}

namespace
{
    using SettingsXml::AttributeReader;
    namespace Range = ProcessorState::Range;

    juce::String statusBarItemName (int index)
    {
        return "statusBarItem" + juce::String (index);
    }

    int boolText (bool b) { return b ? 1 : 0; }

    // An unknown sound source reads as the internal instrument: clamped, it would send the notes
    // to a hardware MIDI port that nobody chose.
    int knownSoundSource (int stored)
    {
        return stored >= 0 && stored <= Range::maxSoundSource ? stored : (int) SoundSource::internalInstrument;
    }

    // A folder read from a state is used only when it is an absolute path; a relative one would
    // resolve against whatever the current directory happens to be.
    bool isUsableFolder (const juce::String& path, const char* attribute)
    {
        if (path.isEmpty())
            return false;

        if (juce::File::isAbsolutePath (path))
            return true;

        juce::Logger::writeToLog (juce::String ("Processor state: ") + attribute + " \"" + path
                                  + "\" is not an absolute path; keeping the current folder.");
        return false;
    }

    // prefs.xml as a document; none when it is missing or unreadable. An unreadable file is never
    // overwritten: it is moved aside (replacing an older one) so that the user can get it back.
    // Something that is not a regular file is left where it is (and the writer refuses it too).
    std::unique_ptr<juce::XmlElement> readPrefsDocument (const juce::File& file, bool& missing)
    {
        auto read = SafeXmlReader::readFile (file, SettingsXml::maxPrefsFileBytes);
        missing = read.missing;

        if (read.missing || read.notRegularFile
            || (read.document != nullptr && read.document->hasTagName (ProcessorState::prefsTag)))
            return std::move (read.document);

        const auto keptAs = file.getSiblingFile (file.getFileName() + ".unreadable");
        const bool kept = file.moveFileTo (keptAs);
        juce::Logger::writeToLog ("Preferences file " + file.getFullPathName() + " could not be read; "
                                  + (kept ? "it is kept as " + keptAs.getFullPathName() : juce::String ("it could not be moved aside"))
                                  + " and the current settings stay.");
        return {};
    }

    ProcessorState::PrefsValues currentPrefs (const AudioPluginAudioProcessor& p)
    {
        return { p.savedAccents, p.glowEnabled, p.glowAmount, p.globalFont };
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AudioPluginAudioProcessor::createStateXml (bool withHostedInstrument)
{
    auto element = std::make_unique<juce::XmlElement> (ProcessorState::stateTag);
    auto& xml = *element;

    xml.setAttribute ("schemaVersion", ProcessorState::schemaVersion);
    xml.setAttribute ("soundSource", soundSource.load());
    xml.setAttribute ("synthVolume", (double) synth.masterGain.load());
    xml.setAttribute ("internalInstrument", internalInstrument.get());
    xml.setAttribute ("hardwareMidiOutId", hardwareMidiOutId.get());
    xml.setAttribute ("themeMode", themeMode);
    xml.setAttribute ("accentColour", SettingsXml::colourToText (accentColour));
    xml.setAttribute ("canvasBgColour", SettingsXml::colourToText (canvasBgColour));
    xml.setAttribute ("canvasBgImage", canvasBgImage);
    xml.setAttribute ("canvasBgFit", canvasBgFit);
    xml.setAttribute ("canvasBgDim", (double) canvasBgDim);
    xml.setAttribute ("savedAccents", SettingsXml::joinColours (savedAccents));
    xml.setAttribute ("glowEnabled", boolText (glowEnabled));
    xml.setAttribute ("glowAmount", (double) glowAmount);
    xml.setAttribute ("globalFont", globalFont);
    xml.setAttribute ("vizColorMap", vizColorMap);
    xml.setAttribute ("globalKeyIndex", globalKeyIndex);
    xml.setAttribute ("statusBarVisible", boolText (statusBarVisible));
    for (int i = 0; i < ProcessorState::numStatusBarItems; ++i)
        xml.setAttribute (statusBarItemName (i), boolText (statusBarItem[(size_t) i]));
    xml.setAttribute ("sustainEnabled", boolText (sustainEnabled.load()));
    xml.setAttribute ("analysisSource", analysisSource.load());
    xml.setAttribute ("passInputToOutput", boolText (passInputToOutput.load()));
    xml.setAttribute ("srcAppGain", (double) captureMixer.getGain (CaptureMixer::appSlot));
    xml.setAttribute ("srcDesktopGain", (double) captureMixer.getGain (CaptureMixer::desktopSlot));
    xml.setAttribute ("srcInputGain", (double) captureMixer.getGain (CaptureMixer::inputSlot));
    xml.setAttribute ("inputDevice", inputDevice.get());
    xml.setAttribute ("inputMono", boolText (inputMono));
    xml.setAttribute ("recClipSeconds", audioRecorder.clipSeconds);
    xml.setAttribute ("recBitDepth", audioRecorder.bitDepth);
    xml.setAttribute ("recSaveDir", audioRecorder.getFolder().getFullPathName());
    xml.setAttribute ("videoRes", videoRes);
    xml.setAttribute ("videoFps", videoFps);
    xml.setAttribute ("videoFormat", videoFormat);
    xml.setAttribute ("videoMaxSizeMB", videoMaxSizeMB);
    xml.setAttribute ("videoTargetSeconds", videoTargetSeconds);
    xml.setAttribute ("videoSaveDir", videoSaveDir);
    xml.setAttribute ("copyRecordingToClipboard", boolText (copyRecordingToClipboard));
    xml.setAttribute ("captureSyncMs", captureSyncMs.load());
    xml.setAttribute ("recordFormat", recordFormat);
    xml.setAttribute ("metroBpm", metronome.bpm.load());
    xml.setAttribute ("metroNum", metronome.numerator.load());
    xml.setAttribute ("metroDen", metronome.denominator.load());
    xml.setAttribute ("metroSubdiv", metronome.subdivision.load());
    xml.setAttribute ("metroVolume", (double) metronome.volume.load());
    xml.setAttribute ("metroSound", metronome.sound.load());
    xml.setAttribute ("metroAccent", boolText (metronome.accent.load()));
    xml.setAttribute ("metroAudible", boolText (metronome.audible.load()));
    xml.setAttribute ("metroInCapture", boolText (metronome.inCapture.load()));
    xml.setAttribute ("metroHostSync", boolText (metronome.hostSync.load()));

    if (auto off = ProcessorState::midiInputsOffToXml (midiInputsTurnedOff))
        xml.addChildElement (off.release());

    // The hosted plug-in travels with the host's project; the standalone never hosts one across
    // sessions.
    if (withHostedInstrument && ! isStandalone())
        if (auto child = externalInstrument.createStateXml())
            xml.addChildElement (child.release());

    return element;
}

namespace
{
    juce::String snapshotText (const juce::XmlElement& state)
    {
        return state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
}

juce::String AudioPluginAudioProcessor::createStateSnapshot()
{
    return snapshotText (*createStateXml (false));
}

void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = createStateXml (false);
    stateAutosave.markSaved (snapshotText (*xml));

    if (! isStandalone())
        if (auto child = externalInstrument.createStateXml())
            xml->addChildElement (child.release());

    copyXmlToBinary (*xml, destData);
}

bool AudioPluginAudioProcessor::saveChangedState()
{
    if (isStandalone())
        return StandaloneSettingsFile::saveProcessorState != nullptr && StandaloneSettingsFile::saveProcessorState();

    // The host keeps the state in its project: it only needs to hear that there is a change.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    return true;
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = SettingsXml::unpackBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (ProcessorState::stateTag))
    {
        juce::Logger::writeToLog ("Processor state could not be read (" + juce::String (juce::jmax (0, sizeInBytes))
                                  + " bytes); the settings stay as they were.");
        return;
    }

    AttributeReader in (*xml);
    stateRestored = true;

    if (in.has ("schemaVersion"))
    {
        const int stored = in.getInt ("schemaVersion", ProcessorState::schemaVersion);
        if (stored > ProcessorState::schemaVersion)
            juce::Logger::writeToLog ("Processor state was written by a newer Harmolux (schema " + juce::String (stored)
                                      + " > " + juce::String (ProcessorState::schemaVersion)
                                      + "); reading what is understood and ignoring the rest.");
    }

    soundSource.store (knownSoundSource (in.getInt ("soundSource", SoundSource::internalInstrument)));
    synth.masterGain.store ((float) in.getDouble ("synthVolume", EngineConfig::defaultSynthVolume, 0.0, EngineConfig::maxSynthVolume));
    setInternalInstrument (in.getString ("internalInstrument", internalInstrument.get()));
    hardwareMidiOutId = in.getString ("hardwareMidiOutId", {});
    themeMode = in.getInt ("themeMode", 0, 0, EngineConfig::maxThemeMode);
    accentColour = in.getColour ("accentColour", EngineConfig::defaultAccentColour);
    canvasBgColour = in.getColour ("canvasBgColour", 0);
    canvasBgImage = in.getString ("canvasBgImage", canvasBgImage);
    canvasBgFit = in.getInt ("canvasBgFit", canvasBgFit, 0, EngineConfig::maxBackdropFit);
    canvasBgDim = (float) in.getDouble ("canvasBgDim", canvasBgDim, 0.0, EngineConfig::maxBackdropDim);
    savedAccents = in.has ("savedAccents") ? SettingsXml::parseColourList (xml->getStringAttribute ("savedAccents"))
                                           : std::vector<juce::uint32>();
    glowEnabled = in.getBool ("glowEnabled", glowEnabled);
    glowAmount = (float) in.getDouble ("glowAmount", glowAmount, 0.0, EngineConfig::maxGlowAmount);
    globalFont = in.getString ("globalFont", globalFont);

    // The preferences are shared by every instance: whatever they hold wins over this state, and
    // they are rewritten with the values now in force.
    loadPrefs();
    savePrefs();

    vizColorMap = in.getInt ("vizColorMap", -1, -1, EngineConfig::maxColorMapIndex);
    globalKeyIndex = in.getInt ("globalKeyIndex", -1, -1, Range::maxKeyIndex);
    statusBarVisible = in.getBool ("statusBarVisible", true);
    for (int i = 0; i < ProcessorState::numStatusBarItems; ++i)
        statusBarItem[(size_t) i] = in.getBool (statusBarItemName (i), true);
    sustainEnabled.store (in.getBool ("sustainEnabled", false));
    analysisSource.store (in.getInt ("analysisSource", AnalysisSource::output, 0, Range::maxAnalysisSource));
    passInputToOutput.store (in.getBool ("passInputToOutput", false));
    captureMixer.setGain (CaptureMixer::appSlot, (float) in.getDouble ("srcAppGain", 1.0, 0.0, EngineConfig::maxSourceGain));
    captureMixer.setGain (CaptureMixer::desktopSlot, (float) in.getDouble ("srcDesktopGain", 1.0, 0.0, EngineConfig::maxSourceGain));
    captureMixer.setGain (CaptureMixer::inputSlot, (float) in.getDouble ("srcInputGain", 1.0, 0.0, EngineConfig::maxSourceGain));
    inputDevice.set (in.getString ("inputDevice", {}));
    inputMono = in.getBool ("inputMono", true);
    inputTap.mono.store (inputMono);
    audioRecorder.clipSeconds = in.getDouble ("recClipSeconds", 15.0, Range::minClipSeconds, Range::maxClipSeconds);
    audioRecorder.bitDepth = ProcessorState::snapBitDepth (in.getInt ("recBitDepth", 32));

    const auto recordingsFolder = in.getString ("recSaveDir", {});
    if (isUsableFolder (recordingsFolder, "recSaveDir"))
        audioRecorder.setFolder (juce::File (recordingsFolder));

    videoRes = in.getInt ("videoRes", 0, 0, Range::maxVideoRes);
    videoFps = ProcessorState::normaliseVideoFps (in.getInt ("videoFps", 60));
    videoFormat = in.getInt ("videoFormat", 0, 0, Range::maxVideoFormat);
    const int maxSize = in.getInt ("videoMaxSizeMB", 0);
    videoMaxSizeMB = maxSize < 1 ? 0 : juce::jmin (maxSize, Range::maxVideoSizeMB);
    const int targetSeconds = in.getInt ("videoTargetSeconds", 60);
    videoTargetSeconds = targetSeconds < 2 ? 1 : targetSeconds;

    const auto videoFolder = in.getString ("videoSaveDir", {});
    if (isUsableFolder (videoFolder, "videoSaveDir"))
        videoSaveDir = juce::File (videoFolder).getFullPathName();

    copyRecordingToClipboard = in.getBool ("copyRecordingToClipboard", true);
    captureSyncMs.store (in.getInt ("captureSyncMs", 0, Range::minCaptureSyncMs, Range::maxCaptureSyncMs));
    recordFormat = in.getInt ("recordFormat", RecordFormat::audio, 0, Range::maxRecordFormat);

    metronome.bpm.store (MetronomeLimits::clampBpm (in.getDouble ("metroBpm", MetronomeLimits::defaultBpm)));
    metronome.numerator.store (in.getInt ("metroNum", MetronomeLimits::defaultNumerator, 1, MetronomeLimits::maxNumerator));
    metronome.denominator.store (in.getInt ("metroDen", MetronomeLimits::defaultDenominator, 1, MetronomeLimits::maxDenominator));
    metronome.subdivision.store (in.getInt ("metroSubdiv", MetronomeLimits::defaultSubdivision, 1, MetronomeLimits::maxSubdivision));
    metronome.volume.store ((float) in.getDouble ("metroVolume", MetronomeLimits::defaultVolume, 0.0, 1.0));
    metronome.sound.store (in.getInt ("metroSound", 0, 0, MetronomeLimits::numSounds - 1));
    metronome.accent.store (in.getBool ("metroAccent", true));
    metronome.audible.store (in.getBool ("metroAudible", true));
    metronome.inCapture.store (in.getBool ("metroInCapture", false));
    metronome.hostSync.store (in.getBool ("metroHostSync", true));

    midiInputsTurnedOff = ProcessorState::midiInputsOffFromXml (xml->getChildByName (ProcessorState::midiInputsOffTag));

    if (auto* child = xml->getChildByName (ExternalInstrument::stateTag))
        pendingExternalInstrument = std::make_unique<juce::XmlElement> (*child);

    if (! in.getRefused().isEmpty())
        juce::Logger::writeToLog ("Processor state: values that are not finite numbers were ignored ("
                                  + in.getRefused().joinIntoString (", ") + "); their defaults apply.");

    // What was just restored is what the host or the settings file holds already.
    stateAutosave.markSaved (createStateSnapshot());

    restoreExternalInstrument();
    stateRestoreCount.fetch_add (1);
}

//==============================================================================
void AudioPluginAudioProcessor::loadPrefs()
{
    bool missing = false;
    const auto file = ProcessorState::getPrefsFile();
    std::unique_ptr<juce::XmlElement> xml;
    {
        const SafeFileWriter::ScopedFolderLock lock (file.getParentDirectory());
        xml = readPrefsDocument (file, missing);
    }

    if (missing)
    {
        savePrefs();
        return;
    }

    if (xml == nullptr)
        return;

    // A value changed here that could not be written yet stays: the file's is older.
    using namespace ProcessorState;
    const auto keep = [this] (unsigned key) { return (prefsChangedHere & key) != 0; };
    AttributeReader in (*xml);

    if (! keep (PrefsKey::savedAccents))
    {
        if (in.has ("savedAccents"))
            savedAccents = SettingsXml::parseColourList (xml->getStringAttribute ("savedAccents"));
        prefsInFile.savedAccents = in.has ("savedAccents") ? std::optional (savedAccents) : std::nullopt;
    }

    if (! keep (PrefsKey::glowEnabled))
    {
        glowEnabled = in.getBool ("glowEnabled", glowEnabled);
        prefsInFile.glowEnabled = in.has ("glowEnabled") ? std::optional (glowEnabled) : std::nullopt;
    }

    if (! keep (PrefsKey::glowAmount))
    {
        glowAmount = (float) in.getDouble ("glowAmount", glowAmount, 0.0, EngineConfig::maxGlowAmount);
        prefsInFile.glowAmount = in.has ("glowAmount") ? std::optional (glowAmount) : std::nullopt;
    }

    if (! keep (PrefsKey::globalFont))
    {
        globalFont = in.getString ("globalFont", globalFont);
        prefsInFile.globalFont = in.has ("globalFont") ? std::optional (globalFont) : std::nullopt;
    }

    if (! in.getRefused().isEmpty())
        juce::Logger::writeToLog ("Preferences: values that are not finite numbers were ignored ("
                                  + in.getRefused().joinIntoString (", ") + ").");
}

void AudioPluginAudioProcessor::savePrefs (unsigned changedKeys)
{
    using namespace ProcessorState;
    prefsChangedHere |= changedKeys & PrefsKey::all;

    const auto file = getPrefsFile();
    // Another instance may be doing the same: each reads, changes and writes the file in turn.
    const SafeFileWriter::ScopedFolderLock lock (file.getParentDirectory());

    // What a newer Harmolux, another instance or the user put in the file stays; only the values
    // changed here (and those the file lacks) are written.
    bool missing = false;
    auto existing = readPrefsDocument (file, missing);
    juce::XmlElement xml = existing != nullptr ? *existing : juce::XmlElement (prefsTag);

    const auto values = currentPrefs (*this);
    const auto keys = prefsChangedHere | differingPrefs (values, prefsInFile) | missingPrefs (xml);

    if (keys == 0)
        return;

    writePrefs (xml, values, keys);

    // A failed write is reported by the writer; what changed here stays marked and is written
    // with the next save.
    if (! SafeFileWriter::writeXml (file, xml))
        return;

    prefsChangedHere = 0;
    prefsInFile = values;
}
