#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** One child program fed through named pipes: a private folder that holds the pipes and the child's
    log, this side's write end of each pipe, and the child itself. One object per child.

    The child opens each pipe by its path as an input file and reads it to its end; closing the
    pipes ends its inputs. The child is started from an absolute path with an argument list, never
    through a shell or a search of PATH, with nothing on its standard input, its log (or nothing)
    as standard output and error, and no other open descriptor.

    Threads: the owner makes the folder, the log and the pipes, spawns, closes the pipes, waits for
    the child and removes the folder, all from one thread. Any thread may connect to or write into a
    pipe (writes to one pipe are serialised), and cancelIo may come from any thread at any time. */
class ProcessAndPipes
{
public:
    enum class ConnectResult
    {
        connected, // this side's write end is open
        pending,   // the child has not opened the pipe yet
        failed
    };

    enum class WaitResult
    {
        connected,
        timedOut,
        cancelled,   // cancelIo was called (before or during the wait)
        childExited, // the child ended without opening the pipe
        failed       // the pipe cannot be opened (it was closed, or the system refuses)
    };

    /** The largest piece one write call hands to the system, so that a cancel ends a long write
        within one piece. */
    static constexpr size_t maxBytesPerWrite = 1 << 20;

    virtual ~ProcessAndPipes() = default;

    /** A new folder that only this user may enter (mode 0700), named at random under the temporary
        folder. False, with the system's error code, when it cannot be made. */
    virtual bool makePrivateFolder (int& errorCode) = 0;
    virtual juce::File getPrivateFolder() const = 0;

    /** Creates the child's log in the private folder: always a new file, never an existing one or a
        link (mode 0600). A child spawned afterwards writes its standard output and error into it. */
    virtual bool createLog (const juce::String& fileName, int& errorCode) = 0;

    /** The log's path while it exists; none when no log was made. */
    virtual juce::File getLogFile() const = 0;

    /** Closes this side's handle of the log; the file stays until the folder is removed. */
    virtual void closeLog() = 0;

    /** Makes the next pipe (a FIFO, mode 0600) in the private folder; pipes are numbered from 0 in
        the order they are made. bufferBytes is what the pipe should hold once connected; the
        system may grant less. */
    virtual bool createPipe (const juce::String& fileName, int bufferBytes, int& errorCode) = 0;
    virtual int getNumPipes() const = 0;
    virtual juce::File getPipeFile (int pipe) const = 0;

    /** Starts the executable (an absolute path) with these arguments, element for element. */
    virtual bool spawn (const juce::File& executable, const juce::StringArray& arguments, int& errorCode) = 0;

    /** Opens this side of the pipe if the child has opened its side, without waiting. */
    virtual ConnectResult tryConnect (int pipe, int& errorCode) = 0;
    virtual bool isConnected (int pipe) const = 0;

    /** Waits until the child opens the pipe, the time passes, cancelIo is called or the child ends. */
    virtual WaitResult waitConnect (int pipe, int timeoutMs) = 0;

    /** Writes every byte into a connected pipe, waiting while the pipe is full. False when the
        child stops reading, the pipe is not connected, or cancelIo ends the wait. */
    virtual bool writeAll (int pipe, const void* data, size_t numBytes) = 0;

    /** Ends every wait and write in progress; later ones return at once with a failure. */
    virtual void cancelIo() = 0;

    /** Ends the child's inputs: closes every pipe, also one the child has not opened yet (it then
        sees an empty input or no pipe at all), and removes the pipes from the folder. Cancels
        first, so no write is left waiting. */
    virtual void closePipes() = 0;

    /** False until the child has ended (and also when none was started). */
    virtual bool hasExited() = 0;

    /** True when the child has ended within the time. */
    virtual bool waitExit (int timeoutMs) = 0;

    /** Ends the child at once (it cannot refuse). */
    virtual void kill() = 0;

    /** The child's exit code once it has ended; an end by a signal reads as 1, and so does an end
        whose code cannot be read. -1 while it runs or when none was started. */
    virtual int getExitCode() = 0;

    /** Closes what is still open and removes the private folder with the pipes and the log made in
        it. Nothing outside the folder is touched. */
    virtual void removePrivateFolder() = 0;

    //==============================================================================
    /** Removes the private folders that processes of this program left in temporaryRoot when they
        ended without removing them (a crash mid-take), with their pipes and logs: only folders of
        this user whose owning process no longer runs, holding nothing this program does not make.
        How many were removed. */
    static int removeAbandonedFolders (const juce::File& temporaryRoot
                                       = juce::File::getSpecialLocation (juce::File::tempDirectory));

    /** The platform's implementation; its private folders are made in temporaryRoot. */
    static std::unique_ptr<ProcessAndPipes> create (const juce::File& temporaryRoot
                                                    = juce::File::getSpecialLocation (juce::File::tempDirectory));

    /** The first absolute folder of a PATH-style list (entries separated by ':') that holds an
        executable file of this name. Relative entries, the empty one included, are skipped, so the
        working folder is never searched. None when no entry has it. */
    static juce::File which (const juce::String& name, const juce::String& searchPath);

    /** This process's PATH. */
    static juce::String getSearchPath();

    /** The path with every link, "." and ".." resolved; the path as given when it cannot be resolved. */
    static juce::File canonical (const juce::File& file);

    static int currentProcessId();

    /** The first six lines of a child's log, trimmed, joined with " | "; empty for an empty log. */
    static juce::String summariseLog (const juce::String& logText);
};
