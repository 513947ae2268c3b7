/*
 * Hands each file to a scan worker that is started on first need and reused for later files, then
 * polls until a reply, a lost connection, the deadline or an exit request. Where a scan returns
 * false the worker has been dropped, so the next call starts a new one.
 */
#include "instruments/OutOfProcessScanner.h"

#include "instruments/PluginScanRequest.h"

OutOfProcessScanner::OutOfProcessScanner (juce::File scannerExecutable, int replyBudget)
    : executable (std::move (scannerExecutable)),
      executableExists (executable != juce::File() && executable.existsAsFile()),
      replyBudgetMs (replyBudget)
{
}

OutOfProcessScanner::~OutOfProcessScanner() = default;

bool OutOfProcessScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                              juce::OwnedArray<juce::PluginDescription>& result,
                                              const juce::String& fileOrIdentifier)
{
    if (! executableExists)
    {
        format.findAllTypesForFile (result, fileOrIdentifier);
        return true;
    }

    if (worker == nullptr)
        worker = launchScannerWorker (executable);

    if (! worker->send (PluginScanRequest { format.getName(), fileOrIdentifier, std::nullopt }.encode()))
    {
        worker.reset();
        return false;
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + replyBudgetMs;

    for (;;)
    {
        // An interrupted file counts as success with nothing found, because the list blacklists a
        // file when this returns false.
        if (shouldExit())
            return true;

        auto response = worker->getResponse();

        if (response.state == WorkerResponse::replied)
        {
            if (response.reply != nullptr)
            {
                for (auto* child : response.reply->getChildIterator())
                {
                    auto description = std::make_unique<juce::PluginDescription>();

                    // The list takes ownership only of descriptions that load; others are freed
                    // here.
                    if (description->loadFromXml (*child))
                        result.add (description.release());
                }
            }

            return true;
        }

        // Tested after the reply, so an answer that arrives at the deadline still counts.
        if (response.state == WorkerResponse::connectionLost || juce::Time::getMillisecondCounterHiRes() >= deadline)
        {
            worker->killWorker();
            worker.reset();
            return false;
        }
    }
}

void OutOfProcessScanner::scanFinished()
{
    worker.reset();
}
