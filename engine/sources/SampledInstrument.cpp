#include "engine/sources/SampledInstrument.h"

#include "engine/EngineConfig.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <thread>

namespace
{
    struct InstrumentRow
    {
        const char* id;
        const char* name;
        const char* relativePath;
    };

    // Forward slashes separate the folders on every platform.
    constexpr InstrumentRow instrumentTable[] = {
        { "cp80", "CP80 El. Grand", "E-Pianos/CP80/CP80.sfz" },
        { "wurlitzer", "Wurlitzer EP200", "E-Pianos/Wurlitzer EP200/Wurlitzer EP200.sfz" },
        { "pianet", "Pianet T", "E-Pianos/Pianet T/Pianet T.sfz" },
    };

    juce::Reverb::Parameters reverbParameters (float amount) noexcept
    {
        // juce::Reverb doubles its dry level, so half of it passes the instrument at unity gain;
        // the wet level is halved with it, which keeps the reverb's balance against the dry sound
        // that the amount sets.
        constexpr float dryForUnity = 0.5f;
        juce::Reverb::Parameters p;
        p.roomSize = 0.45f;
        p.damping = 0.5f;
        p.wetLevel = amount * dryForUnity;
        p.dryLevel = dryForUnity;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        return p;
    }
}

//==============================================================================
// What a load job holds of its instrument. The instrument's destructor waits only a bounded time
// for a job to stop; a job that overruns it still finds its engine here, and finds owner gone.
struct SampledInstrument::JobLink
{
    explicit JobLink (std::shared_ptr<SampledEngine> e, SampledInstrument& o) : engine (std::move (e)), owner (&o) {}

    const std::shared_ptr<SampledEngine> engine;
    std::atomic<int> generation { 0 };
    std::atomic<bool> closing { false };

    // Held while a job uses its instrument, which is never for long: only to put a loaded
    // instrument in place and publish the result. The destructor takes it to clear owner.
    juce::CriticalSection ownerLock;
    SampledInstrument* owner;
};

//==============================================================================
class SampledInstrument::LoadJob final : public juce::ThreadPoolJob
{
public:
    LoadJob (std::shared_ptr<JobLink> jobLink, int jobGeneration, juce::String instrumentId, juce::File file)
        : juce::ThreadPoolJob ("Load " + instrumentId),
          link (std::move (jobLink)),
          generation (jobGeneration),
          id (std::move (instrumentId)),
          sfzFile (std::move (file))
    {
    }

    JobStatus runJob() override
    {
        if (isStale())
            return jobHasFinished;

        // What played before is let go first, so that two instruments are never in memory at
        // once; nothing renders it meanwhile, as a load starts by clearing ready.
        {
            std::unique_ptr<SampledEngine::Content> previous;
            const juce::ScopedLock ownerGuard (link->ownerLock);
            if (link->owner == nullptr)
                return jobHasFinished;
            const juce::ScopedLock sl (link->owner->lock);
            previous = link->engine->swapContent ({});
        }

        // The long part, without the instrument's lock: the audio thread keeps its engine (and
        // plays the built-in synthesizer), and a newer selection or the shutdown stops it.
        std::unique_ptr<SampledEngine::Content> content;
        juce::String failure;
        try
        {
            content = link->engine->read (sfzFile, [this] { return isStale(); }, failure);
        }
        catch (const std::bad_alloc&)
        {
            content.reset();
            failure = "there was not enough memory";
        }
        catch (const std::exception&)
        {
            content.reset();
            failure = "it could not be read";
        }

        if (content == nullptr && failure.isEmpty())
            return jobHasFinished; // stopped on request

        std::unique_ptr<SampledEngine::Content> previous;
        const juce::ScopedLock ownerGuard (link->ownerLock);
        auto* owner = link->owner;
        if (owner == nullptr || isStale())
            return jobHasFinished;

        const bool ok = content != nullptr;
        {
            const juce::ScopedLock sl (owner->lock);
            if (ok)
                previous = link->engine->swapContent (std::move (content));
            owner->prepare();
        }

        // A configuration that came after the prepare, while this job still held the lock.
        if (owner->configPending.load())
        {
            const juce::ScopedLock sl (owner->lock);
            owner->prepare();
        }

        owner->finishLoad (generation, id, sfzFile, ok, failure);
        return jobHasFinished;
    }

private:
    // A newer selection, an unload or the instrument's shutdown has made this load pointless.
    bool isStale() const
    {
        return shouldExit() || link->closing.load() || link->generation.load() != generation;
    }

    const std::shared_ptr<JobLink> link;
    const int generation;
    const juce::String id;
    const juce::File sfzFile;
};

//==============================================================================
SampledInstrument::SampledInstrument() : SampledInstrument (makeSfzEngine()) {}

SampledInstrument::SampledInstrument (std::unique_ptr<SampledEngine> engineToUse)
    : engine (std::move (engineToUse)),
      link (std::make_shared<JobLink> (engine, *this))
{
    jassert (engine != nullptr);
}

SampledInstrument::~SampledInstrument()
{
    link->closing.store (true);
    ++link->generation;

    // Waits only for a job that is putting its instrument in place or publishing, which is quick.
    {
        const juce::ScopedLock ownerGuard (link->ownerLock);
        link->owner = nullptr;
    }

    // Completion calls still queued on the message thread find nothing.
    masterReference.clear();

    // A running load polls its stop request, so it ends within moments. One that does not (a
    // file system that blocks, say) may not hold up quitting: it keeps what it uses through its
    // link, and its thread is left to finish it and then goes, never killed in the middle.
    if (! loader->removeAllJobs (true, loaderStopWaitMs))
    {
        juce::Logger::writeToLog ("SFZ: a load did not stop within " + juce::String (loaderStopWaitMs)
                                  + " ms; it is left to finish on its own.");
        std::thread ([pool = std::move (loader)] { pool->removeAllJobs (true, -1); }).detach();
    }
}

juce::Array<juce::File> SampledInstrument::instrumentFolders()
{
    return {
        juce::File::getSpecialLocation (juce::File::currentApplicationFile).getParentDirectory().getChildFile ("Instruments"),
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile (EngineConfig::productFolderName)
            .getChildFile ("Instruments"),
    };
}

juce::String SampledInstrument::getDisplayName (const juce::String& id)
{
    for (const auto& row : instrumentTable)
        if (id == row.id)
            return row.name;
    return id;
}

std::vector<InternalInstrumentInfo> SampledInstrument::listInstruments()
{
    return listInstruments (instrumentFolders());
}

std::vector<InternalInstrumentInfo> SampledInstrument::listInstruments (const juce::Array<juce::File>& folders)
{
    std::vector<InternalInstrumentInfo> list { { builtInSynthId, "Synth", {} } };

    for (const auto& row : instrumentTable)
    {
        for (const auto& folder : folders)
        {
            const auto file = folder.getChildFile (row.relativePath);
            if (file.existsAsFile())
            {
                list.push_back ({ row.id, row.name, file });
                break;
            }
        }
    }

    return list;
}

std::vector<InternalInstrumentInfo> SampledInstrument::listMissingInstruments()
{
    return listMissingInstruments (instrumentFolders());
}

std::vector<InternalInstrumentInfo> SampledInstrument::listMissingInstruments (const juce::Array<juce::File>& folders)
{
    std::vector<InternalInstrumentInfo> missing;
    if (folders.isEmpty())
        return missing;

    for (const auto& row : instrumentTable)
    {
        const auto found = std::any_of (folders.begin(), folders.end(),
                                        [&row] (const juce::File& f) { return f.getChildFile (row.relativePath).existsAsFile(); });
        if (! found)
            missing.push_back ({ row.id, row.name, folders.getLast().getChildFile (row.relativePath) });
    }

    return missing;
}

//==============================================================================
void SampledInstrument::load (const juce::String& id, const juce::File& sfzFile)
{
    int jobGeneration = 0;
    {
        const juce::ScopedLock sl (stateLock);
        ready.store (false, std::memory_order_release);
        loading.store (true, std::memory_order_release);
        currentId = id;
        loadFailure.clear();
        jobGeneration = ++link->generation;
    }

    loader->addJob (new LoadJob (link, jobGeneration, id, sfzFile), true);
}

void SampledInstrument::select (const juce::String& id, const juce::File& sfzFile)
{
    {
        const juce::ScopedLock sl (stateLock);
        if ((isReady() || isLoading()) && currentId == id)
            return;
    }

    load (id, sfzFile);
}

void SampledInstrument::unload()
{
    const juce::ScopedLock sl (stateLock);
    ready.store (false, std::memory_order_release);
    loading.store (false, std::memory_order_release);
    ++link->generation;
    currentId = {};
    loadFailure.clear();
}

void SampledInstrument::finishLoad (int jobGeneration, const juce::String& id, const juce::File& file, bool ok,
                                    const juce::String& failure)
{
    {
        // Published only while this job's load is still the current one: a newer load or an
        // unload that came while the file loaded keeps the built-in synthesizer playing.
        const juce::ScopedLock sl (stateLock);
        if (link->generation.load() != jobGeneration)
            return;

        // Logged before the load is seen to end, so that whoever finds it ended finds the line.
        if (! ok)
            juce::Logger::writeToLog ("SFZ: " + file.getFileName() + " is not loaded: " + failure);

        ready.store (ok, std::memory_order_release);
        loading.store (false, std::memory_order_release);
        loadFailure = ok ? juce::String() : failure;
    }

    juce::MessageManager::callAsync ([instrument = juce::WeakReference<SampledInstrument> (this), jobGeneration, id, ok]
                                     {
                                         auto* owner = instrument.get();
                                         if (owner != nullptr && owner->link->generation.load() == jobGeneration && owner->onLoaded)
                                             owner->onLoaded (id, ok);
                                     });
}

juce::String SampledInstrument::getLoadFailure() const
{
    const juce::ScopedLock sl (stateLock);
    return loadFailure;
}

juce::String SampledInstrument::getCurrentId() const
{
    const juce::ScopedLock sl (stateLock);
    return currentId;
}

bool SampledInstrument::waitUntilIdle (int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    while (loader->getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

//==============================================================================
void SampledInstrument::setPlaybackConfig (double rate, int block)
{
    sampleRate.exchange (rate);
    blockSize.exchange (block);

    // Marked before trying the lock: a running load that holds it applies them once its file is in.
    configPending.store (true);
    const juce::ScopedTryLock sl (lock);
    if (sl.isLocked())
        prepare();
}

void SampledInstrument::prepare()
{
    configPending.store (false);
    const auto rate = sampleRate.load();
    const auto block = juce::jmax (1, blockSize.load());

    engine->setSampleRate ((float) rate);
    engine->setSamplesPerBlock (block);
    engine->setNumVoices (numVoices);

    if (scratch.getNumSamples() < block)
        scratch.setSize (2, block);

    // Parameters first: setSampleRate settles the reverb's smoothed gains on them, so the first
    // block does not fade in from the defaults.
    reverb.setParameters (reverbParameters (reverbAmount));
    lastAppliedAmount = reverbAmount;
    reverb.setSampleRate (rate);
    reverb.reset();
    reverbResting = false;
    reverbQuietSamples = 0;
}

//==============================================================================
bool SampledInstrument::render (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi)
{
    if (! isReady())
        return false;

    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return false;

    const int numSamples = output.getNumSamples();
    const int numChannels = output.getNumChannels();

    if (scratch.getNumSamples() < numSamples || numChannels <= 0)
        return false;

    passMidiToEngine (midi, numSamples);

    scratch.clear (0, numSamples);
    engine->renderBlock (scratch.getArrayOfWritePointers(), numSamples);

    if (reverbAmount > 0.001f)
    {
        if (! juce::approximatelyEqual (lastAppliedAmount, reverbAmount))
        {
            reverb.setParameters (reverbParameters (reverbAmount));
            lastAppliedAmount = reverbAmount;
        }

        applyReverb (numSamples);
    }

    // A mono output gets the left channel; channels beyond the second get the right one.
    for (int c = 0; c < numChannels; ++c)
        output.addFrom (c, 0, scratch, juce::jmin (c, 1), 0, numSamples);

    return true;
}

void SampledInstrument::applyReverb (int numSamples) noexcept
{
    const auto loudest = [this, numSamples]
    {
        return juce::jmax (scratch.getMagnitude (0, 0, numSamples), scratch.getMagnitude (1, 0, numSamples));
    };

    const bool drySilent = loudest() == 0.0f;
    if (drySilent && reverbResting)
        return;

    reverbResting = false;
    reverb.processStereo (scratch.getWritePointer (0), scratch.getWritePointer (1), numSamples);

    // A reverb fed only silence rings out; once its tail has stayed below hearing for a while it
    // is cleared and rests until sound comes again, so that a silent instrument costs next to
    // nothing.
    if (! drySilent || loudest() >= reverbRestLevel)
    {
        reverbQuietSamples = 0;
        return;
    }

    reverbQuietSamples += numSamples;
    if (reverbQuietSamples >= (int) (sampleRate.load() * reverbRestAfterSeconds))
    {
        reverb.reset();
        reverbResting = true;
        reverbQuietSamples = 0;
    }
}

void SampledInstrument::passMidiToEngine (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    constexpr int allSoundOffController = 120, allNotesOffController = 123;

    for (const auto m : midi)
    {
        if (m.numBytes < 2)
            continue;

        const int t = juce::jlimit (0, juce::jmax (0, numSamples - 1), m.samplePosition);
        const int status = m.data[0] & 0xf0;
        const int first = m.data[1] & 0x7f;
        const int second = m.numBytes >= 3 ? (m.data[2] & 0x7f) : 0;

        switch (status)
        {
            case 0x90:
                if (m.numBytes < 3)
                    break;

                if (second > 0)
                    engine->noteOn (t, first, second);
                else
                    engine->noteOff (t, first, 0);
                break;

            case 0x80:
                if (m.numBytes >= 3)
                    engine->noteOff (t, first, second);
                break;

            case 0xb0:
                if (m.numBytes < 3)
                    break;

                // These silence at once instead of releasing the voices, after the block's
                // earlier events (a wheel centred just before still counts for what follows).
                if (first == allSoundOffController || first == allNotesOffController)
                    engine->allSoundOff (t);
                else
                    engine->cc (t, first, second);
                break;

            case 0xe0:
                if (m.numBytes >= 3)
                    engine->pitchWheel (t, second * 128 + first - 8192);
                break;

            default:
                break;
        }
    }
}
