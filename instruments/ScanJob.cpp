/*
 * Scans candidate files on several threads, called lanes, each with a worker process that it
 * starts when needed and reuses from file to file. A lane takes the next candidate, shows it in
 * its slot, adds it to the pedal file, sends the request and polls until an answer, a lost
 * connection, the end of the budget or a stop. Answers go into the plug-in list; crashes and
 * timeouts go into the failed files and cost the lane its worker. slotsLock guards the slots,
 * listsLock the failed files and the in-flight list that the pedal file mirrors.
 */
#include "instruments/ScanJob.h"

#include "log/Log.h"
#include "instruments/PluginScanRequest.h"
#include "instruments/ScanMarkers.h"
#include "instruments/WorkerReaper.h"
#include "platform/CrashSignals.h"

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::String secondsText (double ms)
{
    return juce::String (ms / 1000.0, 1);
}

// Extra time the worker gets on top of the lane's budget, so that the lane gives up first and
// the worker's own limit only catches a worker that the lane could not end.
constexpr int workerLimitMarginMs = 1500;

// Answers slower than this are worth a line in the log.
constexpr double slowAnswerMs = 5000.0;
} // namespace

// 4 cores give 2 lanes, 6 give 4, and 8 or more give 6; fewer than 4 still give 2.
int scanLaneCount (int physicalCores)
{
    return physicalCores >= 4 ? juce::jmin (physicalCores - 2, 6) : 2;
}

ScanJob::ScanJob (juce::KnownPluginList& list,
                  juce::File scannerExecutableIn,
                  juce::File deadMansPedalIn,
                  std::vector<ScanCandidate> candidatesIn,
                  juce::StringArray earlierFailuresIn,
                  int lanes,
                  ScanBudgets budgetsIn)
    : pluginList (list),
      scannerExecutable (std::move (scannerExecutableIn)),
      deadMansPedal (std::move (deadMansPedalIn)),
      candidates (std::move (candidatesIn)),
      total ((int) candidates.size()),
      earlierFailures (std::move (earlierFailuresIn)),
      budgets (budgetsIn),
      laneCount (juce::jmax (lanes, 1))
{
    // Paths already in the pedal file are kept, since the first rewrite would otherwise erase
    // them.
    inFlightFiles = ScanMarkers::readPedalFile (deadMansPedal);

    {
        const std::lock_guard<std::mutex> lock (slotsLock);
        laneSlots.assign ((size_t) laneCount, LaneSlot {});
    }

    // Started last, because a lane uses the slots and lists as soon as it runs.
    for (int lane = 0; lane < laneCount; ++lane)
        laneThreads.emplace_back ([this, lane] { runLane (lane); });
}

ScanJob::~ScanJob()
{
    // Set before joining, or the lanes would work through all candidates first. A lane looks at
    // the flag only between steps, so the join lasts until its current call returns.
    stopRequested = true;

    for (auto& t : laneThreads)
        t.join();
}

std::vector<LaneSlot> ScanJob::getLaneSlots() const
{
    const std::lock_guard<std::mutex> lock (slotsLock);
    return laneSlots;
}

juce::StringArray ScanJob::getFailedFiles() const
{
    const std::lock_guard<std::mutex> lock (listsLock);
    return failedFiles;
}

// The caller holds listsLock, so that list and file change together.
void ScanJob::rewritePedalFileLocked()
{
    if (deadMansPedal != juce::File())
        ScanMarkers::writePedalFile (deadMansPedal, inFlightFiles);
}

void ScanJob::removeFromInFlight (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (listsLock);
    inFlightFiles.removeString (path);
    rewritePedalFileLocked();
}

void ScanJob::setSlot (int lane, const juce::String& file)
{
    const std::lock_guard<std::mutex> lock (slotsLock);
    laneSlots[(size_t) lane] = { file, nowMs() };
}

void ScanJob::finishLane()
{
    if (++lanesFinished == laneCount)
        allLanesFinished = true;
}

void ScanJob::runLane (int lane)
{
    platform::ensureAlternateSignalStack();
    std::unique_ptr<ScannerSuperprocess> worker;
    const auto laneText = "Scan[" + juce::String (lane) + "]";

    while (! stopRequested)
    {
        // The lanes share this counter, which runs past the end when a lane finds nothing left,
        // hence the check before indexing.
        const auto index = nextIndex++;

        if (index >= (juce::int64) candidates.size())
            break;

        const auto& candidate = candidates[(size_t) index];
        const auto& path = candidate.fileOrIdentifier;
        const auto retry = earlierFailures.contains (path);
        const auto budgetMs = retry ? budgets.retryMs : budgets.firstAttemptMs;
        const auto start = nowMs();

        setSlot (lane, path);
        logLine (laneText + " start (" + juce::String (index + 1) + "/" + juce::String (total) + ", budget "
                 + juce::String (budgetMs / 1000) + " s" + (retry ? ", RETRY of a previously-failed plugin" : "")
                 + "): " + path);

        {
            const std::lock_guard<std::mutex> lock (listsLock);
            // Listed before the worker gets the file, so the path is already recorded if this
            // process dies during the scan.
            ScanMarkers::moveToEnd (inFlightFiles, path);
            rewritePedalFileLocked();
        }

        const auto fresh = worker == nullptr;

        if (fresh)
            worker = launchScannerWorker (scannerExecutable);

        // A budget of 15000 ms gives the worker a limit of 16500 ms.
        const auto request = PluginScanRequest { candidate.format->getName(), path, budgetMs + workerLimitMarginMs }.encode();
        auto sent = nowMs();
        auto delivered = worker->send (request);

        // A fresh worker's refusal is final, and a replacement gets no new budget.
        if (! delivered && ! fresh && nowMs() < start + budgetMs)
        {
            // A worker that served earlier files may have quit in between; a new one gets the file.
            auto replacement = launchScannerWorker (scannerExecutable);
            worker.reset();
            worker = std::move (replacement);
            sent = nowMs();
            delivered = worker->send (request);
        }

        if (! delivered)
        {
            // The file was never scanned, so it leaves the pedal file and does not join the failed
            // files.
            removeFromInFlight (path);
            workerRefused = true;
            logLine (laneText + ": a freshly-spawned worker refused the message -- the scanner helper is broken, not the plugin. "
                                "Stopping this lane; nothing will be blacklisted. Last file: " + path);
            setSlot (lane, {});
            ++doneCount;
            break;
        }

        enum class Outcome { answered, timedOut, died, stopped };
        // Keeps this value when a stop ends the loop before any reply.
        auto outcome = Outcome::stopped;
        std::unique_ptr<juce::XmlElement> reply;

        while (! stopRequested)
        {
            auto response = worker->getResponse();

            if (response.state == WorkerResponse::replied)
            {
                outcome = Outcome::answered;
                reply = std::move (response.reply);
                break;
            }

            if (response.state == WorkerResponse::connectionLost)
            {
                outcome = Outcome::died;
                break;
            }

            // Counted from start, so launching and sending use up budget too, while the logged
            // times count from sent.
            if (nowMs() >= start + budgetMs)
            {
                outcome = Outcome::timedOut;
                break;
            }
        }

        // A failure noticed while a stop is under way is not held against the file.
        if ((outcome == Outcome::timedOut || outcome == Outcome::died) && stopRequested)
            outcome = Outcome::stopped;

        std::unique_ptr<ScannerSuperprocess> abandoned;

        if (outcome == Outcome::answered)
        {
            if (reply != nullptr)
            {
                for (auto* child : reply->getChildIterator())
                {
                    juce::PluginDescription description;

                    if (description.loadFromXml (*child))
                        pluginList.addType (description);
                }
            }

            // Failed and stopped files skip this and stay listed in the pedal file.
            removeFromInFlight (path);

            const auto took = nowMs() - sent;

            if (took > slowAnswerMs)
                logLine ("Scan: slow plugin (" + secondsText (took) + " s): " + path);
        }
        else if (outcome != Outcome::stopped)
        {
            const auto reason = outcome == Outcome::timedOut ? "timed out" : "worker died (the plugin crashed it)";
            logLine ("Scan: failed after " + secondsText (nowMs() - sent) + " s (" + reason + "): " + path);

            if (retry)
                logLine ("Scan: RETRY failed again -- re-blacklisting: " + path);

            {
                const std::lock_guard<std::mutex> lock (listsLock);
                failedFiles.addIfNotAlreadyThere (path);
            }

            // A worker that stopped answering is not trusted to quit when asked.
            worker->killWorker();
            // Leaves worker null, so the next file starts a fresh one.
            abandoned = std::move (worker);
        }

        setSlot (lane, {});
        ++doneCount;
        WorkerReaper::dispose (std::move (abandoned));
    }

    // Comes before finishLane, so that allLanesFinished is set only after each lane has handed
    // over its worker.
    WorkerReaper::dispose (std::move (worker));
    setSlot (lane, {});
    finishLane();
}
