#include "engine/sfz/SfzSamplePool.h"

#include "engine/sfz/SfzLog.h"

#include <cmath>

namespace sfz
{
    SamplePool::SamplePool()
    {
        formats.registerBasicFormats();
    }

    std::shared_ptr<const SampleData> SamplePool::get (const juce::File& file)
    {
        const auto key = file.getFullPathName();
        if (auto found = samples.find (key); found != samples.end())
            return found->second;

        std::shared_ptr<const SampleData> result;
        std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);
        if (reader == nullptr)
            logLine ("sample " + key + " is missing or not a readable audio file");
        else if (reader->lengthInSamples <= 0 || reader->lengthInSamples > maxFrames || reader->numChannels < 1
                 || ! std::isfinite (reader->sampleRate) || reader->sampleRate < 1000.0 || reader->sampleRate > 1.0e6)
            logLine ("sample " + key + " is empty, too long or has a bad sample rate");
        else if (totalSamples + reader->lengthInSamples * juce::jmin (2, (int) reader->numChannels) > maxTotalSamples)
            logLine ("sample " + key + " is skipped: the instrument's samples would not fit in memory");
        else
        {
            auto data = std::make_shared<SampleData>();
            const int channels = juce::jmin (2, (int) reader->numChannels);
            data->frames = reader->lengthInSamples;
            data->sampleRate = reader->sampleRate;
            data->audio.setSize (channels, (int) data->frames + 1);
            data->audio.clear();
            reader->read (&data->audio, 0, (int) data->frames, 0, true, channels > 1);

            // Keeps the decoder's output finite whatever the file held.
            for (int c = 0; c < channels; ++c)
            {
                auto* samplesOfChannel = data->audio.getWritePointer (c);
                for (juce::int64 i = 0; i < data->frames; ++i)
                    if (! std::isfinite (samplesOfChannel[i]))
                        samplesOfChannel[i] = 0.0f;
            }

            const auto& meta = reader->metadataValues;
            if (meta.getValue ("NumSampleLoops", "0").getIntValue() > 0)
            {
                const auto start = meta.getValue ("Loop0Start", "-1").getLargeIntValue();
                const auto end = meta.getValue ("Loop0End", "-1").getLargeIntValue();
                if (start >= 0 && end > start && end < data->frames)
                {
                    data->fileLoopStart = start;
                    data->fileLoopEnd = end;
                }
            }
            totalSamples += data->frames * channels;
            result = std::move (data);
        }
        samples[key] = result;
        return result;
    }
}
