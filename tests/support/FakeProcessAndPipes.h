/*
 * Plays the process-and-pipes layer from a script, so callers can be tested without a child
 * process or operating-system pipes. The test and the fake share one script object: the test sets
 * the outcomes beforehand, and the fake writes back what it was asked to do. The private folder
 * comes first, because log and pipe paths are built from it; pipes are then numbered in creation
 * order, and exit results stay negative until spawn has succeeded. A mutex in the script lets
 * waits, writes and cancelling run on different threads.
 */
#pragma once

#include "platform/ProcessAndPipes.h"

#include <map>
#include <mutex>

namespace tonefold::test
{
/** What a FakeProcessAndPipes does and what was asked of it. Shared between the test and the fake,
    which its user owns. Error codes of 0 let a step succeed. */
struct FakeProcessScript
{
    int folderError = 0;
    int logError = 0;
    int pipeErrorAt = -1; // the index of the pipe that cannot be made
    int pipeError = 0;
    int spawnError = 0;
    int connectErrorAt = -1; // the pipe whose connect fails
    int connectError = 0;

    bool childOpensPipes = true; // else connects stay pending and waits end with waitResult
    int childOpensPipesBelow = 1 << 30; // pipes from this index on stay pending too
    ProcessAndPipes::WaitResult waitResult = ProcessAndPipes::WaitResult::timedOut;
    bool waitsTakeTheirTime = false; // a wait for a pending pipe lasts its time-out unless cancelled
    int failWritesOnPipe = -1;   // -2: every pipe
    bool childExits = true;      // waitExit succeeds; else only after kill
    bool childEndsWhenKilled = true;
    bool childExitedEarly = false; // hasExited is true from the start
    int exitCode = 0;
    juce::String logText;        // what the child "wrote" into its log

    // What happened.
    juce::File folder;
    juce::StringArray calls;
    juce::StringArray pipeNames;
    std::vector<int> pipeBuffers;
    juce::String logName;
    juce::File executable;
    juce::StringArray arguments;
    std::map<int, juce::MemoryBlock> written;
    int waitConnectCalls = 0;
    // Also steers the fake: once set, waitConnect returns cancelled and writeAll fails, and no
    // method here clears it again.
    bool cancelled = false;
    bool killed = false;
    bool removed = false;

    std::mutex lock;

    // Takes the lock itself, and std::mutex is not recursive, so a method must call this before it
    // locks or after it has let go; calling it with the lock held would deadlock.
    void note (const juce::String& call)
    {
        const std::lock_guard<std::mutex> sl (lock);
        calls.add (call);
    }
};

/** A scripted ProcessAndPipes: every step can be made to fail; nothing runs. Its private folder is
    a real folder the test gives (the log is written there so the reader finds it). */
class FakeProcessAndPipes final : public ProcessAndPipes
{
public:
    FakeProcessAndPipes (std::shared_ptr<FakeProcessScript> s, juce::File privateFolder)
        : script (std::move (s)), folderToUse (std::move (privateFolder))
    {
    }

    bool makePrivateFolder (int& errorCode) override
    {
        script->note ("makePrivateFolder");

        // On failure folder stays an empty File, so getPrivateFolder shows that nothing was made.
        if (script->folderError != 0)
            return fail (errorCode, script->folderError);

        folderToUse.createDirectory();
        folder = folderToUse;
        script->folder = folder;
        return true;
    }

    juce::File getPrivateFolder() const override { return folder; }

    bool createLog (const juce::String& fileName, int& errorCode) override
    {
        script->note ("createLog " + fileName);
        // Recorded before the error check, so a test sees the requested name even when the log is
        // scripted to fail; pipe names, in contrast, are recorded only on success.
        script->logName = fileName;

        if (script->logError != 0)
            return fail (errorCode, script->logError);

        log = folder.getChildFile (fileName);
        log.replaceWithText (script->logText);
        return true;
    }

    juce::File getLogFile() const override { return log; }
    void closeLog() override { script->note ("closeLog"); }

    bool createPipe (const juce::String& fileName, int bufferBytes, int& errorCode) override
    {
        script->note ("createPipe " + fileName);

        // The size is the index the new pipe would get. With pipeErrorAt 1 the first pipe succeeds
        // at size 0 and the second fails at size 1; a failed pipe is not added, so a retry fails
        // too.
        if (script->pipeErrorAt == pipes.size())
            return fail (errorCode, script->pipeError);

        script->pipeNames.add (fileName);
        script->pipeBuffers.push_back (bufferBytes);
        pipes.add (folder.getChildFile (fileName));
        // Kept in step with pipes: one flag for each file, so a bounds check against pipes.size()
        // also covers connected.
        connected.push_back (false);
        return true;
    }

    int getNumPipes() const override { return pipes.size(); }
    // juce::Array returns a default object for an index out of range, so a bad pipe number gives
    // an empty File.
    juce::File getPipeFile (int pipe) const override { return pipes[pipe]; }

    bool spawn (const juce::File& executable, const juce::StringArray& arguments, int& errorCode) override
    {
        script->note ("spawn");
        script->executable = executable;
        script->arguments = arguments;

        if (script->spawnError != 0)
            return fail (errorCode, script->spawnError);

        spawned = true;
        return true;
    }

    ConnectResult tryConnect (int pipe, int& errorCode) override
    {
        const std::lock_guard<std::mutex> sl (script->lock);

        if (! juce::isPositiveAndBelow (pipe, pipes.size()) || closed)
            return ConnectResult::failed;

        // Tested before the connected flag, so the scripted error wins even for a pipe that has
        // connected already.
        if (pipe == script->connectErrorAt)
        {
            errorCode = script->connectError;
            return ConnectResult::failed;
        }

        // The flag is only ever switched on, so a connected pipe stays connected if the script
        // changes later. With childOpensPipesBelow 1, pipe 0 connects and pipe 1 stays pending.
        if (script->childOpensPipes && pipe < script->childOpensPipesBelow)
            connected[(size_t) pipe] = true;

        return connected[(size_t) pipe] ? ConnectResult::connected : ConnectResult::pending;
    }

    bool isConnected (int pipe) const override
    {
        const std::lock_guard<std::mutex> sl (script->lock);
        return juce::isPositiveAndBelow (pipe, pipes.size()) && connected[(size_t) pipe];
    }

    WaitResult waitConnect (int pipe, int timeoutMs) override
    {
        {
            const std::lock_guard<std::mutex> sl (script->lock);
            ++script->waitConnectCalls;
        }

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

        for (;;)
        {
            {
                const std::lock_guard<std::mutex> sl (script->lock);

                // Checked on each pass before the connect, so a cancel beats a pipe that could
                // connect in the same pass.
                if (script->cancelled)
                    return WaitResult::cancelled;
            }

            int error = 0;
            const auto result = tryConnect (pipe, error);

            if (result == ConnectResult::connected)
                return WaitResult::connected;

            if (result == ConnectResult::failed)
                return WaitResult::failed;

            // Without waitsTakeTheirTime a pending pipe ends the wait on the first pass, whatever
            // the time-out. With it, the loop polls about every millisecond until the deadline and
            // then still returns the scripted waitResult, which need not be timedOut.
            if (! script->waitsTakeTheirTime || juce::Time::getMillisecondCounter() >= end)
                return script->waitResult;

            juce::Thread::sleep (1);
        }
    }

    bool writeAll (int pipe, const void* data, size_t numBytes) override
    {
        const std::lock_guard<std::mutex> sl (script->lock);

        if (script->cancelled || ! juce::isPositiveAndBelow (pipe, pipes.size()) || ! connected[(size_t) pipe]
            || script->failWritesOnPipe == pipe || script->failWritesOnPipe == -2)
            return false;

        // Successive writes to one pipe are joined, so the test compares the whole byte stream and
        // not single calls.
        script->written[pipe].append (data, numBytes);
        return true;
    }

    void cancelIo() override
    {
        const std::lock_guard<std::mutex> sl (script->lock);
        script->cancelled = true;
    }

    void closePipes() override
    {
        // cancelIo and note each lock for themselves, so this method must not hold the lock around
        // them. Afterwards tryConnect fails through closed and writeAll through cancelled, while
        // the pipe list and isConnected keep their answers.
        cancelIo();
        script->note ("closePipes");
        closed = true;
    }

    bool hasExited() override
    {
        const std::lock_guard<std::mutex> sl (script->lock);
        return spawned && (script->childExitedEarly || exited);
    }

    bool waitExit (int timeoutMs) override
    {
        // The time-out is only recorded; the answer comes at once.
        script->note ("waitExit " + juce::String (timeoutMs));

        const std::lock_guard<std::mutex> sl (script->lock);

        // This is the only place that sets exited. With childExits false, kill alone changes
        // nothing in hasExited: the child counts as ended after the next waitExit, and only if
        // childEndsWhenKilled is set.
        if (spawned && (script->childExits || script->childExitedEarly || (script->killed && script->childEndsWhenKilled)))
            exited = true;

        return exited;
    }

    void kill() override
    {
        script->note ("kill");
        const std::lock_guard<std::mutex> sl (script->lock);
        script->killed = true;
    }

    int getExitCode() override
    {
        // hasExited locks and unlocks before the lock below is taken. A child that has not ended
        // gives -1, and a killed one gives 1 whatever exitCode says.
        if (! hasExited())
            return -1;

        const std::lock_guard<std::mutex> sl (script->lock);
        return script->killed ? 1 : script->exitCode;
    }

    void removePrivateFolder() override
    {
        script->note ("removePrivateFolder");
        script->removed = true;
        // Only the log is deleted; the folder on disk belongs to the test and stays.
        // script->folder keeps the path after folder is emptied.
        log.deleteFile();
        folder = juce::File();
    }

private:
    static bool fail (int& errorCode, int code)
    {
        errorCode = code;
        return false;
    }

    std::shared_ptr<FakeProcessScript> script;
    juce::File folderToUse, folder, log;
    juce::Array<juce::File> pipes;
    std::vector<bool> connected;
    bool spawned = false, exited = false, closed = false;
};
} // namespace tonefold::test
