#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program with a message when a scope does not finish within its bound: a reader
// that loops forever must fail the test, not hang the whole run.
class Watchdog
{
public:
    Watchdog (std::string whatToName, std::chrono::seconds bound)
        : what (std::move (whatToName)),
          thread ([this, bound]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, bound, [this] { return done; }))
              {
                  std::fprintf (stderr, "%s did not finish within %lld s\n", what.c_str(), (long long) bound.count());
                  std::fflush (stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_one();
        thread.join();
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};
