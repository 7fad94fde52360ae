#include "engine/hosting/ScannerSuperprocess.h"

#include "engine/SafeXmlReader.h"
#include "engine/hosting/ScannerProtocol.h"

#include <sched.h>
#include <sys/stat.h>

namespace
{
    // Linux keeps the umask with a thread's file-system context; once a thread has a context of
    // its own, its umask affects no other thread. Lanes launch side by side this way.
    bool hasPrivateUmask()
    {
        thread_local const bool unshared = ::unshare (CLONE_FS) == 0;
        return unshared;
    }
}

ScannerSuperprocess::~ScannerSuperprocess()
{
    // Close the connection while this object is whole: its thread may be delivering a reply.
    killWorkerProcess();
}

void ScannerSuperprocess::handleMessageFromWorker (const juce::MemoryBlock& message)
{
    auto reply = SafeXmlReader::parse (message.getData(), message.getSize(), "Scanner reply", maxReplyBytes);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        lastReply = std::move (reply);
        gotReply = true;
    }
    condition.notify_all();
}

void ScannerSuperprocess::handleConnectionLost()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        connectionLost = true;
    }
    condition.notify_all();
}

ScannerResponse ScannerSuperprocess::waitForResponse (int maxWaitMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    condition.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, maxWaitMs)),
                        [this] { return gotReply || connectionLost; });

    ScannerResponse response;
    if (! gotReply && ! connectionLost)
        return response;

    response.state = connectionLost ? ScannerResponseState::connectionLost : ScannerResponseState::gotReply;
    response.reply = std::move (lastReply);
    gotReply = false;
    connectionLost = false;
    return response;
}

bool ScannerSuperprocess::isWorkerAlive()
{
    return sendMessageToWorker ({});
}

juce::File getScannerExecutable()
{
    // In the plug-in JUCE names the module's own file, so this finds the copy inside the bundle.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile (ScannerProtocol::scannerFileName);
}

std::unique_ptr<ScannerSuperprocess> launchScannerSuperprocess (const juce::File& scannerProgram, int connectionTimeoutMs)
{
    auto process = std::make_unique<ScannerSuperprocess>();

    // JUCE makes the pipe's two FIFOs with mode 0666 less the umask: umask 077 keeps other users
    // from opening them. Where the umask cannot be made this thread's own, launches take turns so
    // that other threads see the usual umask again as soon as possible. The scanner inherits the
    // umask and writes no files.
    static std::mutex sharedUmaskMutex;
    std::unique_lock<std::mutex> lock (sharedUmaskMutex, std::defer_lock);
    if (! hasPrivateUmask())
        lock.lock();

    const auto previous = ::umask (077);
    process->launchWorkerProcess (scannerProgram, ScannerProtocol::processId, connectionTimeoutMs, 0);
    ::umask (previous);
    return process;
}
