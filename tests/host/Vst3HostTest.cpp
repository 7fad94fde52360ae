// Loads the built Harmolux.vst3 through JUCE's VST3 hosting, as a host would, and checks what it
// reports and that a block's MIDI comes back as its MIDI output.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "tests/support/TemporaryHome.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <iostream>
#include <unistd.h>

namespace
{
    int failures = 0;

    void check (bool condition, const juce::String& what)
    {
        std::cout << (condition ? "ok      " : "FAILED  ") << what << std::endl;
        if (! condition)
            ++failures;
    }

    // The argument may name the bundle or the module file inside it.
    juce::File findBundle (const juce::String& path)
    {
        for (auto f = juce::File (path); f != juce::File ("/"); f = f.getParentDirectory())
            if (f.hasFileExtension (".vst3") && f.isDirectory())
                return f;

        return {};
    }

    struct ExpectedEvent { int note, position; };

    // JUCE's host shows no program list for a plug-in with a single program, so the list is read
    // where other hosts and the VST3 validator read it: the component's unit information.
    struct ProgramListReader : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            auto* component = client.getIComponentPtr();
            Steinberg::Vst::IUnitInfo* units = nullptr;

            if (component == nullptr
                || component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk
                || units == nullptr)
                return;

            Steinberg::Vst::ProgramListInfo list {};
            if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, list) == Steinberg::kResultOk)
            {
                programCount = list.programCount;
                Steinberg::Vst::String128 name {};
                if (programCount > 0 && units->getProgramName (list.id, 0, name) == Steinberg::kResultOk)
                    firstName = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
            }

            units->release();
        }

        int programCount = 0;
        juce::String firstName;
    };
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: HarmoluxVst3HostTest <Harmolux.vst3 or its module file>" << std::endl;
        return 2;
    }

    // The plug-in writes its log and preferences below HOME: keep them out of the user's folders.
    const juce::String home (useTemporaryHome ("harmolux-vst3-host"));
    juce::ScopedJuceInitialiser_GUI juceInit;

    const auto bundle = findBundle (juce::String::fromUTF8 (argv[1]));
    check (bundle.isDirectory(), "bundle found: " + bundle.getFullPathName());
    if (! bundle.isDirectory())
        return 1;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    check (types.size() == 1, "one plug-in type in the bundle (found " + juce::String (types.size()) + ")");
    if (types.isEmpty())
        return 1;

    const auto& description = *types[0];
    check (description.name == "Harmolux", "name is Harmolux (" + description.name + ")");
    check (description.manufacturerName == "Quenbrook", "vendor is Quenbrook (" + description.manufacturerName + ")");
    check (description.category == "Instrument|Synth", "category is Instrument|Synth (" + description.category + ")");
    check (description.isInstrument, "described as an instrument");
    check (description.version == HARMOLUX_VERSION_STRING,
           "version is " HARMOLUX_VERSION_STRING " (" + description.version + ")");

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    check (instance != nullptr, "instance created " + error);
    if (instance == nullptr)
        return 1;

    check (instance->getName() == "Harmolux", "instance reports its name (" + instance->getName() + ")");
    check (instance->acceptsMidi() && instance->producesMidi(), "takes and gives MIDI");
    check (instance->getTotalNumOutputChannels() == 2, "stereo output");
    check (instance->getTotalNumInputChannels() == 2, "stereo input");

    ProgramListReader programs;
    instance->getExtensions (programs);
    check (programs.programCount == 1, "one program (" + juce::String (programs.programCount) + ")");
    check (programs.firstName == "Default", "the program is named Default (" + programs.firstName + ")");

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (48000.0, 512);
    instance->prepareToPlay (48000.0, 512);

    const ExpectedEvent sent[] = { { 60, 0 }, { 64, 100 }, { 67, 300 } };
    juce::MidiBuffer midi;
    for (const auto& e : sent)
        midi.addEvent (juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 100), e.position);

    juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);
    buffer.clear();
    instance->processBlock (buffer, midi);

    std::vector<ExpectedEvent> received;
    for (const auto m : midi)
    {
        const auto message = m.getMessage();
        if (message.isNoteOn())
            received.push_back ({ message.getNoteNumber(), m.samplePosition });
    }

    check (received.size() == std::size (sent), "every note-on comes back (" + juce::String ((int) received.size()) + ")");
    for (size_t i = 0; i < juce::jmin (received.size(), std::size (sent)); ++i)
        check (received[i].note == sent[i].note && received[i].position == sent[i].position,
               "note " + juce::String (received[i].note) + " at " + juce::String (received[i].position));

    instance->releaseResources();
    instance.reset();

    const auto log = juce::File (home).getChildFile (".config/Harmolux/Harmolux.log");
    check (log.loadFileAsString().contains ("--- Harmolux starting (format: VST3) ---"), "the plug-in's log names the VST3 format");

    juce::File (home).deleteRecursively();
    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
