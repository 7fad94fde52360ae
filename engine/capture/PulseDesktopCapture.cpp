// Desktop loopback capture on Linux: the default sink's monitor source, recorded through libpulse
// (PipeWire's PulseAudio server answers it too) on a thread of its own.
#include "engine/capture/DesktopAudioCapture.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Everything this capture can report, each sent at most once per start.
    enum class Failure { connect, noDefaultSink, readFormat, createStream, initialise, start, lost };

    const char* sentenceFor (Failure f) noexcept
    {
        switch (f)
        {
            case Failure::connect:       return "PulseAudio: could not connect to the sound server.";
            case Failure::noDefaultSink: return "PulseAudio: no default output device.";
            case Failure::readFormat:    return "PulseAudio: could not read the output format.";
            case Failure::createStream:  return "PulseAudio: could not create the capture stream.";
            case Failure::initialise:    return "PulseAudio: could not initialise loopback capture.";
            case Failure::start:         return "PulseAudio: could not start capture.";
            case Failure::lost:          return "PulseAudio: lost the output device while capturing.";
        }
        // Reached just for a value outside the enum.
        return "PulseAudio: capture failed.";
    }

    // How long one wait on the server may take before the capture gives up on it, and how long a
    // poll of the loop blocks, which bounds how quickly stop() is answered.
    constexpr int serverTimeoutMs = 5000;
    constexpr int pollTimeoutUs = 10000;
    // Fragment size asked of the server: small enough for a prompt meter, large enough to be cheap.
    constexpr pa_usec_t fragmentUs = 10000;

    // Filled by the sink query's callback while runCapture waits. found stays false when the sink
    // names no monitor source, and that is reported as readFormat.
    struct SinkFormat
    {
        bool found = false;
        std::string monitor;
        pa_sample_spec sampleFormat {};
        pa_channel_map map {};
    };

    // Runs one PulseAudio session per start on captureThread. runCapture connects, asks for the
    // default sink and then its monitor and format, opens a record stream, and pumps the loop
    // until stop or a failure. The session's libpulse calls and the three callbacks all happen on
    // that thread, so the main loop needs no lock. stop raises a flag and joins, so it must not be
    // called from inside a callback: the thread would be joining itself.
    class PulseDesktopCapture final : public DesktopAudioCapture
    {
    public:
        ~PulseDesktopCapture() override { stop(); }

        // True means the thread was launched, not that audio flows; later failures arrive through
        // the error callback.
        bool start (AudioCallback audio, FormatCallback format, ErrorCallback error) override
        {
            // running is cleared by stop alone, so after a failure stop has to be called before a
            // new start. Assigning a new thread over one that was not joined would end the
            // program.
            if (running.load())
                return true;

            // The callbacks and flags are set before the thread exists, so it can read them
            // without a lock.
            onAudio = std::move (audio);
            onFormat = std::move (format);
            onError = std::move (error);
            stopRequested.store (false);
            running.store (true);
            captureThread = std::thread ([this] { runCapture(); });
            return true;
        }

        void stop() override
        {
            stopRequested.store (true);
            // After the join no callback can run any more, so the owner may then destroy what they
            // refer to. Without a start there is nothing to join.
            if (captureThread.joinable())
                captureThread.join();
            running.store (false);
        }

        bool isRunning() const override { return running.load(); }

    private:
        // Owns the libpulse objects for one run, so each early return in runCapture releases
        // whatever had been created by then.
        struct Session
        {
            pa_mainloop* loop = nullptr;
            pa_context* context = nullptr;
            pa_stream* stream = nullptr;

            ~Session()
            {
                // Released from the inside out, since the stream depends on the context and the
                // context on the loop. The read callback is detached first, so disconnecting
                // cannot call back into the capture.
                if (stream != nullptr)
                {
                    pa_stream_set_read_callback (stream, nullptr, nullptr);
                    pa_stream_disconnect (stream);
                    pa_stream_unref (stream);
                }

                if (context != nullptr)
                {
                    pa_context_disconnect (context);
                    pa_context_unref (context);
                }

                if (loop != nullptr)
                    pa_mainloop_free (loop);
            }

            // One turn of the loop: waits up to 10 ms for events, then dispatches them, which is
            // where the libpulse callbacks run. A negative result from any of the three steps
            // counts as failure.
            bool pump() const
            {
                return pa_mainloop_prepare (loop, pollTimeoutUs) >= 0 && pa_mainloop_poll (loop) >= 0
                       && pa_mainloop_dispatch (loop) >= 0;
            }

            // The connecting states count as good too, so this also serves while the connection is
            // still being made.
            bool contextAlive() const { return PA_CONTEXT_IS_GOOD (pa_context_get_state (context)); }
        };

        void fail (Failure f)
        {
            if (onError)
                onError (sentenceFor (f));
        }

        // Runs the loop until `done` says so; false on stop, time-out or a broken connection.
        template <typename Done>
        bool pumpUntil (Session& s, Done done)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) serverTimeoutMs;

            // done is tested before anything else, so a condition that already holds succeeds
            // without another turn of the loop, even if a stop has been requested.
            while (! done())
            {
                if (stopRequested.load() || ! s.contextAlive() || juce::Time::getMillisecondCounter() > deadline
                    || ! s.pump())
                    return false;
            }

            return true;
        }

        // Takes over the reference to op and releases it. True means that the operation ended, not
        // that it found anything, so callers also check what the callback stored.
        bool waitFor (Session& s, pa_operation* op)
        {
            if (op == nullptr)
                return false;

            const bool ok = pumpUntil (s, [op] { return pa_operation_get_state (op) != PA_OPERATION_RUNNING; });
            // After a time-out or stop the operation may still be pending; cancelling keeps its
            // callback from writing to the caller's local variables later. On a finished operation
            // it has no effect.
            pa_operation_cancel (op);
            pa_operation_unref (op);
            return ok;
        }

        void runCapture()
        {
            Session s;
            s.loop = pa_mainloop_new();
            if (s.loop != nullptr)
                s.context = pa_context_new (pa_mainloop_get_api (s.loop), "Harmolux");

            // A loop that could not be made leaves the context null and fails here as well.
            // PA_CONTEXT_NOAUTOSPAWN keeps libpulse from launching a server when none is running.
            if (s.context == nullptr || pa_context_connect (s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
                || ! pumpUntil (s, [&s] { return pa_context_get_state (s.context) == PA_CONTEXT_READY; }))
            {
                // A requested stop also ends the wait early but is no failure, so nothing is
                // reported. The later steps make the same distinction.
                if (! stopRequested.load())
                    fail (Failure::connect);
                return;
            }

            std::string defaultSink;
            const bool gotServer = waitFor (s, pa_context_get_server_info (s.context, [] (pa_context*, const pa_server_info* info, void* user)
            {
                // The name is copied because libpulse owns info, which is valid only during the
                // callback.
                if (info != nullptr && info->default_sink_name != nullptr)
                    *static_cast<std::string*> (user) = info->default_sink_name;
            }, &defaultSink));

            if (stopRequested.load())
                return;

            if (! gotServer || defaultSink.empty())
                return fail (Failure::noDefaultSink);

            SinkFormat sink;
            const bool gotSink = waitFor (s, pa_context_get_sink_info_by_name (s.context, defaultSink.c_str(),
                                                                                 [] (pa_context*, const pa_sink_info* info, int eol, void* user)
            {
                auto& out = *static_cast<SinkFormat*> (user);
                // libpulse calls this once with the sink and once more with eol set and no info,
                // so the closing call must not touch the result.
                if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr)
                {
                    out.found = true;
                    out.monitor = info->monitor_source_name;
                    out.sampleFormat = info->sample_spec;
                    out.map = info->channel_map;
                }
            }, &sink));

            if (stopRequested.load())
                return;

            // Float samples at the sink's own rate and channel count, so the server converts nothing
            // it need not and the mix resamples once.
            pa_sample_spec wanted { PA_SAMPLE_FLOAT32NE, sink.sampleFormat.rate, sink.sampleFormat.channels };
            // The query can complete without a usable sink, hence the test of found; the validity
            // check refuses a rate or channel count that libpulse cannot handle.
            if (! gotSink || ! sink.found || pa_sample_spec_valid (&wanted) == 0)
                return fail (Failure::readFormat);

            // When the sink's map does not fit the channel count, null lets libpulse use its
            // default layout.
            const bool mapFits = pa_channel_map_valid (&sink.map) != 0 && sink.map.channels == wanted.channels;
            s.stream = pa_stream_new (s.context, "Desktop capture", &wanted, mapFits ? &sink.map : nullptr);
            if (s.stream == nullptr)
                return fail (Failure::createStream);

            // Set before the stream can deliver, because readAvailable divides by channels and
            // deliver passes rate on.
            rate = (double) wanted.rate;
            channels = (int) wanted.channels;
            pa_stream_set_read_callback (s.stream, [] (pa_stream* stream, size_t, void* user)
            {
                static_cast<PulseDesktopCapture*> (user)->readAvailable (stream);
            }, this);

            pa_buffer_attr attr;
            // The largest value leaves a field to the server. Only fragsize is chosen: 10 ms of
            // stereo float at 48000 Hz is 480 frames, or 3840 bytes.
            attr.maxlength = (uint32_t) -1;
            attr.tlength = (uint32_t) -1;
            attr.prebuf = (uint32_t) -1;
            attr.minreq = (uint32_t) -1;
            attr.fragsize = (uint32_t) pa_usec_to_bytes (fragmentUs, &wanted);

            // Not moved to another source when the sink goes: the stream then ends, and is reported.
            const auto flags = (pa_stream_flags_t) (PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
            if (pa_stream_connect_record (s.stream, sink.monitor.c_str(), &attr, flags) < 0)
                return fail (Failure::initialise);

            // Also ends on a failed state, so a refused stream is reported at once instead of
            // after the five-second time-out.
            const bool ready = pumpUntil (s, [&s]
            {
                const auto state = pa_stream_get_state (s.stream);
                return state == PA_STREAM_READY || ! PA_STREAM_IS_GOOD (state);
            });

            if (stopRequested.load())
                return;

            if (! ready || pa_stream_get_state (s.stream) != PA_STREAM_READY)
                return fail (Failure::start);

            if (onFormat)
                onFormat (rate, channels);

            while (! stopRequested.load())
            {
                // Audio arrives inside pump, through readAvailable. The state checks after it
                // notice a server or sink that has gone away.
                if (! s.pump() || ! s.contextAlive() || pa_stream_get_state (s.stream) != PA_STREAM_READY)
                {
                    if (! stopRequested.load())
                        fail (Failure::lost);
                    return;
                }
            }
        }

        void readAvailable (pa_stream* stream)
        {
            // On an error the readable size is the largest size_t, which passes this test; the
            // peek then fails and ends the loop.
            while (pa_stream_readable_size (stream) > 0)
            {
                const void* data = nullptr;
                size_t bytes = 0;
                // Zero bytes means that nothing is buffered, and then there is nothing to drop.
                // Null data with a byte count is a hole, which goes on to deliver and must be
                // dropped like any other fragment.
                if (pa_stream_peek (stream, &data, &bytes) < 0 || bytes == 0)
                    return;

                deliver (static_cast<const float*> (data), (int) (bytes / (sizeof (float) * (size_t) channels)));
                pa_stream_drop (stream);
            }
        }

        // Left and right from the first two channels (a mono sink gives the same on both); a hole
        // in the stream is delivered as silence of its length.
        void deliver (const float* interleaved, int frames)
        {
            if (frames <= 0)
                return;

            // The buffers only grow, so once the largest fragment has been seen no further memory
            // is allocated.
            if ((int) left.size() < frames)
            {
                left.resize ((size_t) frames);
                right.resize ((size_t) frames);
            }

            for (int f = 0; f < frames; ++f)
            {
                // Steps over whole frames, so channels after the second are skipped: with six
                // channels, frame 2 starts at sample 12.
                const float* frame = interleaved != nullptr ? interleaved + (size_t) f * (size_t) channels : nullptr;
                left[(size_t) f] = frame != nullptr ? frame[0] : 0.0f;
                right[(size_t) f] = frame != nullptr ? frame[channels >= 2 ? 1 : 0] : 0.0f;
            }

            // The next delivery reuses these buffers, so the receiver has to copy what it needs
            // during the call.
            const float* pair[] = { left.data(), right.data() };
            if (onAudio)
                onAudio (pair, 2, frames, rate);
        }

        std::atomic<bool> running { false };
        std::atomic<bool> stopRequested { false };
        std::thread captureThread;
        AudioCallback onAudio;
        FormatCallback onFormat;
        ErrorCallback onError;

        // Capture thread only.
        double rate = 48000.0;
        // A placeholder until runCapture stores the sink's own channel count.
        int channels = 2;
        std::vector<float> left, right;
    };
}

std::unique_ptr<DesktopAudioCapture> createDesktopAudioCapture()
{
    // Nothing connects to the sound server until start is called.
    return std::make_unique<PulseDesktopCapture>();
}
