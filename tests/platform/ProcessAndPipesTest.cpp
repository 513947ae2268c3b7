/*
 * Runs real child programs through a session that owns a private folder, named pipes and a log,
 * and checks what reaches the child and what is left behind. The usual path is to make the folder,
 * create the log and pipes in it, spawn a child, wait until it opens its pipe, write, close the
 * pipes so that the child sees the end of its input, and wait for its exit. Other tests cancel a
 * blocked call from a second thread, search a path for programs, and clear out folders left by
 * processes that are gone.
 */
#include "platform/ProcessAndPipes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tonefold::test::TempFolder;
using Connect = ProcessAndPipes::ConnectResult;
using Wait = ProcessAndPipes::WaitResult;

namespace
{
const juce::File shell ("/bin/sh");

// lstat looks at the link itself, so a symbolic link does not pass for the file it points to. A
// missing file gives 0, which fails the S_IS checks.
mode_t modeOf (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}

// Each byte depends on its position, so lost or shifted pieces show up in a comparison. i * 131
// alone would repeat after 256 bytes; the xor with i >> 9 changes the run after 512: byte 1 is
// 131, byte 513 is 131 ^ 1 = 130.
juce::MemoryBlock pattern (size_t size)
{
    juce::MemoryBlock block (size);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    for (size_t i = 0; i < size; ++i)
        bytes[i] = (juce::uint8) ((i * 131) ^ (i >> 9));

    return block;
}

/** A session in a fresh temporary root, with a folder, a log and the given pipes. */
struct Session
{
    // Declared before process, so it is built first and destroyed last: the session can still
    // clean up inside the root.
    TempFolder root;
    std::unique_ptr<ProcessAndPipes> process = ProcessAndPipes::create (root.get());

    // The folder has to come first, since the log and the pipes are created inside it. EXPECT is
    // used because a fatal assertion cannot be used in a constructor; the error number goes into
    // the message.
    explicit Session (int pipes = 1, int bufferBytes = 0)
    {
        int error = 0;
        EXPECT_TRUE (process->makePrivateFolder (error)) << error;
        EXPECT_TRUE (process->createLog ("child.log", error)) << error;

        for (int i = 0; i < pipes; ++i)
            EXPECT_TRUE (process->createPipe ("pipe_" + juce::String (i), bufferBytes, error)) << error;
    }

    // Returns the result so that the caller can stop its test with ASSERT_TRUE. A fatal assertion
    // in here would need a function returning void and would leave only this function.
    bool spawn (const juce::File& exe, const juce::StringArray& args)
    {
        int error = 0;
        const auto ok = process->spawn (exe, args, error);
        EXPECT_TRUE (ok) << error;
        return ok;
    }

    juce::String pipePath (int i) const { return process->getPipeFile (i).getFullPathName(); }

    // Closes the session's log before reading it, so call this after the child has exited and its
    // output is complete.
    juce::String logText()
    {
        process->closeLog();
        return process->getLogFile().loadFileAsString();
    }
};
} // namespace

TEST (ProcessAndPipesTest, TheFolderPipesAndLogAreForThisUserAlone)
{
    Session session (2);
    const auto folder = session.process->getPrivateFolder();

    EXPECT_TRUE (folder.isAChildOf (session.root.get()));
    EXPECT_TRUE (folder.getFileName().startsWith ("tonefold-"));
    EXPECT_TRUE (S_ISDIR (modeOf (folder)));
    // The mask drops the file type bits, leaving the permissions.
    EXPECT_EQ (modeOf (folder) & 0777, 0700u);

    for (int i = 0; i < 2; ++i)
    {
        const auto pipe = session.process->getPipeFile (i);
        EXPECT_EQ (pipe.getParentDirectory(), folder);
        EXPECT_TRUE (S_ISFIFO (modeOf (pipe)));
        EXPECT_EQ (modeOf (pipe) & 0777, 0600u);
    }

    EXPECT_TRUE (S_ISREG (modeOf (session.process->getLogFile())));
    EXPECT_EQ (modeOf (session.process->getLogFile()) & 0777, 0600u);

    // Two sessions never share a folder.
    Session other;
    EXPECT_NE (other.process->getPrivateFolder(), folder);
}

TEST (ProcessAndPipesTest, TheLogIsAlwaysANewFileNeverALink)
{
    TempFolder root;
    auto process = ProcessAndPipes::create (root.get());
    int error = 0;
    EXPECT_FALSE (process->createLog ("early.log", error)); // no folder yet
    ASSERT_TRUE (process->makePrivateFolder (error));

    const auto folder = process->getPrivateFolder();
    const auto target = root / "elsewhere.txt";
    target.replaceWithText ("keep me");
    ASSERT_TRUE (target.createSymbolicLink (folder.getChildFile ("linked.log"), true));
    folder.getChildFile ("existing.log").replaceWithText ("old");

    // The log has to be created exclusively. Opening a name that is already there would write
    // through the link into elsewhere.txt or into the old log, so both names give EEXIST.
    EXPECT_FALSE (process->createLog ("linked.log", error));
    EXPECT_EQ (error, EEXIST);
    EXPECT_FALSE (process->createLog ("existing.log", error));
    EXPECT_EQ (error, EEXIST);
    // Names with a path separator are refused, whether they lead up out of the folder or down into
    // a subfolder.
    EXPECT_FALSE (process->createLog ("../escape.log", error));
    EXPECT_FALSE (process->createPipe ("sub/pipe", 0, error));
    EXPECT_EQ (target.loadFileAsString(), "keep me");

    // The refused attempts do not use up the session's one log, so a good name still works; after
    // that a further log is refused.
    EXPECT_TRUE (process->createLog ("fresh.log", error));
    EXPECT_FALSE (process->createLog ("second.log", error));

    // Removing the folder takes only what the session made; what else is there keeps the folder.
    folder.getChildFile ("linked.log").deleteFile();
    folder.getChildFile ("existing.log").deleteFile();
    process->removePrivateFolder();
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (target.loadFileAsString(), "keep me");
}

TEST (ProcessAndPipesTest, ACannotMakeItsFolderWhereNoneCanBe)
{
    TempFolder root;
    auto process = ProcessAndPipes::create (root / "missing");
    int error = 0;
    // The missing root is not created on the way, so the error is ENOENT. Without a private folder
    // there is no place for a pipe either, and createPipe fails too.
    EXPECT_FALSE (process->makePrivateFolder (error));
    EXPECT_EQ (error, ENOENT);
    EXPECT_FALSE (process->createPipe ("p", 0, error));
}

TEST (ProcessAndPipesTest, CatCopiesAPipeIntoItsLog)
{
    Session session (1, 1 << 20);
    ASSERT_TRUE (session.spawn (juce::File ("/bin/cat"), { session.pipePath (0) }));

    ASSERT_EQ (session.process->waitConnect (0, 10000), Wait::connected);
    EXPECT_TRUE (session.process->isConnected (0));

    // More than one piece, and more than the pipe holds, so the writer waits for the reader.
    const auto data = pattern (5 * ProcessAndPipes::maxBytesPerWrite + 12345);
    ASSERT_TRUE (session.process->writeAll (0, data.getData(), data.getSize()));
    // cat exits at the end of its input, so the pipes have to be closed before waiting; otherwise
    // waitExit would run out its ten seconds.
    session.process->closePipes();

    ASSERT_TRUE (session.process->waitExit (10000));
    EXPECT_EQ (session.process->getExitCode(), 0);

    juce::MemoryBlock copied;
    session.process->closeLog();
    ASSERT_TRUE (session.process->getLogFile().loadFileAsData (copied));
    EXPECT_TRUE (copied == data);
}

TEST (ProcessAndPipesTest, ArgumentsReachTheChildElementForElement)
{
    Session session (0);
    // printf takes the first element as its format and reuses it for the other six, giving one
    // line for each. A shell in between would split "two words", expand $HOME and end the command
    // at the semicolon. The empty last element still arrives, as the line that holds just a bar.
    const juce::StringArray args { "%s|\\n", "two words", "\"quoted\"", "-y", "$HOME", "; exit 3", "" };
    ASSERT_TRUE (session.spawn (juce::File ("/usr/bin/printf"), args));
    ASSERT_TRUE (session.process->waitExit (10000));
    EXPECT_EQ (session.process->getExitCode(), 0);
    EXPECT_EQ (session.logText(), "two words|\n\"quoted\"|\n-y|\n$HOME|\n; exit 3|\n|\n");
}

TEST (ProcessAndPipesTest, TheChildGetsNothingInTheLogOutAndNoOtherDescriptor)
{
    // A descriptor of this process that is not closed on exec.
    const auto opened = ::open ("/dev/null", O_RDONLY);
    // dup2 makes a copy without the close-on-exec flag, so the child would inherit 57 unless spawn
    // closes it.
    const auto leaked = ::dup2 (opened, 57);
    ::close (opened);
    ASSERT_EQ (leaked, 57);

    Session session (1);
    // The child reports on itself: its input is /dev/null, descriptors 57 and 3 are closed, and
    // its error stream lands in the same log as its output.
    ASSERT_TRUE (session.spawn (shell, { "-c", "readlink /proc/self/fd/0; ls /proc/self/fd/57 2>/dev/null || echo no57; "
                                                "test -e /proc/self/fd/3 || echo no3; echo err >&2" }));
    ASSERT_TRUE (session.process->waitExit (10000));
    ::close (57);

    EXPECT_EQ (session.logText(), "/dev/null\nno57\nno3\nerr\n");
}

TEST (ProcessAndPipesTest, WithoutALogTheChildWritesNowhere)
{
    TempFolder root;
    auto process = ProcessAndPipes::create (root.get());
    int error = 0;
    ASSERT_TRUE (process->makePrivateFolder (error));
    ASSERT_TRUE (process->spawn (shell, { "-c", "echo out; echo err >&2; exit 0" }, error));
    ASSERT_TRUE (process->waitExit (10000));
    // The code 0 shows that the shell got to its last command with no log to write to.
    EXPECT_EQ (process->getExitCode(), 0);
    EXPECT_EQ (process->getLogFile(), juce::File());
}

TEST (ProcessAndPipesTest, ExitCodesAndEndsBySignal)
{
    struct Case { const char* script; int code; };
    // $$ is the shell's own process id, so the last two scripts end by a signal. That is reported
    // as 1, not as the 128 + 15 = 143 a shell would give for TERM.
    const Case cases[] = { { "exit 0", 0 }, { "exit 3", 3 }, { "exit 255", 255 }, { "kill -TERM $$", 1 }, { "kill -SEGV $$", 1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        Session session (0);
        // -1 stands for no exit code yet, both before the spawn and while the child runs.
        EXPECT_EQ (session.process->getExitCode(), -1);
        ASSERT_TRUE (session.spawn (shell, { "-c", c.script }));
        ASSERT_TRUE (session.process->waitExit (10000));
        EXPECT_TRUE (session.process->hasExited());
        EXPECT_EQ (session.process->getExitCode(), c.code);
    }
}

TEST (ProcessAndPipesTest, AHangingChildIsKilled)
{
    Session session (0);
    ASSERT_TRUE (session.spawn (juce::File ("/bin/sleep"), { "30" }));
    // Running out of time does not end the child; it stays running, and the session can still kill
    // it and wait again. The killed child then reports 1, like the other ends by signal.
    EXPECT_FALSE (session.process->waitExit (50));
    EXPECT_FALSE (session.process->hasExited());
    EXPECT_EQ (session.process->getExitCode(), -1);

    session.process->kill();
    ASSERT_TRUE (session.process->waitExit (5000));
    EXPECT_EQ (session.process->getExitCode(), 1);
}

TEST (ProcessAndPipesTest, SpawnRefusesRelativeAndMissingPrograms)
{
    Session session (0);
    int error = 0;
    EXPECT_FALSE (session.process->spawn (juce::File ("/nonexistent/ffmpeg"), {}, error));
    EXPECT_EQ (error, ENOENT);
    // The private folder exists and has its execute bit set for the owner, but a folder cannot be
    // run, so the error is EACCES and not ENOENT. Neither failure counts as a child that has
    // exited.
    EXPECT_FALSE (session.process->spawn (session.process->getPrivateFolder(), {}, error));
    EXPECT_EQ (error, EACCES);
    EXPECT_FALSE (session.process->hasExited());
    EXPECT_EQ (session.process->getExitCode(), -1);
}

TEST (ProcessAndPipesTest, AReaderThatNeverOpensEndsTheWaitByTimeOrByItsExit)
{
    {
        Session session (1);
        ASSERT_TRUE (session.spawn (juce::File ("/bin/sleep"), { "30" }));

        int error = 0;
        // sleep does not open the pipe, so there is no reader: a single try returns pending, the
        // wait lasts its full 100 ms, and a write to the unconnected pipe fails.
        EXPECT_EQ (session.process->tryConnect (0, error), Connect::pending);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ (session.process->waitConnect (0, 100), Wait::timedOut);
        EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (100));
        EXPECT_FALSE (session.process->writeAll (0, "x", 1));
        session.process->kill();
    }

    {
        Session session (1);
        ASSERT_TRUE (session.spawn (shell, { "-c", "sleep 0.1; exit 4" }));
        // The child's end has to cut the ten-second wait short, as no reader can come any more,
        // and its exit code stays readable afterwards.
        EXPECT_EQ (session.process->waitConnect (0, 10000), Wait::childExited);
        EXPECT_EQ (session.process->getExitCode(), 4);
    }

    {
        Session session (1);
        int error = 0;
        // The session has just pipe 0, so index 3 must fail instead of staying pending or timing
        // out.
        EXPECT_EQ (session.process->tryConnect (3, error), Connect::failed);
        EXPECT_EQ (session.process->waitConnect (3, 10), Wait::failed);
    }
}

TEST (ProcessAndPipesTest, ClosingEndsTheInputOfAReaderThatWaitsOrComesLate)
{
    // The reader is already waiting in its open of the pipe when the pipes close.
    {
        Session session (1);
        // The argument after the script becomes $0, so the path needs no quoting inside the
        // script. Opening a named pipe for reading blocks until a writer opens it; closing has to
        // release that open without sending data, so wc counts 0 bytes.
        ASSERT_TRUE (session.spawn (shell, { "-c", "wc -c < \"$0\"", session.pipePath (0) }));
        // Gives the shell time to reach that open, since nothing tells this process when it is
        // there.
        juce::Thread::sleep (100);
        session.process->closePipes();
        ASSERT_TRUE (session.process->waitExit (10000));
        EXPECT_EQ (session.logText().trim(), "0");
    }

    // The reader comes after the pipes are gone.
    {
        Session session (1);
        const auto path = session.pipePath (0);
        session.process->closePipes();
        EXPECT_FALSE (juce::File (path).exists());
        // closePipes has removed the pipe's file, so cat gets an error at once instead of waiting
        // for a writer that will not come, and the script exits with 9.
        ASSERT_TRUE (session.spawn (shell, { "-c", "cat \"$0\" || exit 9", path }));
        ASSERT_TRUE (session.process->waitExit (10000));
        EXPECT_EQ (session.process->getExitCode(), 9);

        int error = 0;
        EXPECT_EQ (session.process->tryConnect (0, error), Connect::failed);
    }
}

TEST (ProcessAndPipesTest, AReaderQuittingMidWriteFailsTheWriteAndThisProcessLives)
{
    Session session (1);
    ASSERT_TRUE (session.spawn (juce::File ("/usr/bin/head"), { "-c", "1000", session.pipePath (0) }));
    ASSERT_EQ (session.process->waitConnect (0, 10000), Wait::connected);

    // 8 MiB is far more than a Linux pipe holds by default, so the write is still going on when
    // head has its 1000 bytes and quits. head got what it wanted, hence its exit code 0.
    const auto data = pattern (8 << 20);
    EXPECT_FALSE (session.process->writeAll (0, data.getData(), data.getSize()));
    ASSERT_TRUE (session.process->waitExit (10000));
    EXPECT_EQ (session.process->getExitCode(), 0);

    // The broken pipe left no signal behind, blocked nothing and changed no disposition.
    sigset_t pending, mask;
    sigpending (&pending);
    pthread_sigmask (SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ (sigismember (&pending, SIGPIPE), 0);
    EXPECT_EQ (sigismember (&mask, SIGPIPE), 0);

    struct sigaction action;
    // The default action of SIGPIPE ends the process. As that is still in place, writeAll has to
    // deal with the signal itself for the duration of the write.
    sigaction (SIGPIPE, nullptr, &action);
    EXPECT_EQ (action.sa_handler, SIG_DFL);
}

TEST (ProcessAndPipesTest, NothingIsLeftAfterTheFolderIsRemoved)
{
    TempFolder root;

    {
        auto process = ProcessAndPipes::create (root.get());
        int error = 0;
        ASSERT_TRUE (process->makePrivateFolder (error));
        ASSERT_TRUE (process->createLog ("ffmpeg.log", error));
        ASSERT_TRUE (process->createPipe ("p0", 0, error));
        ASSERT_TRUE (process->createPipe ("p1", 0, error));
        ASSERT_TRUE (process->spawn (juce::File ("/bin/cat"), { process->getPipeFile (0).getFullPathName() }, error));
        ASSERT_EQ (process->waitConnect (0, 10000), Wait::connected);
        // cat is still running and would read on for as long as the pipe had a writer, so the
        // folder has to go while the child is using it.
        process->removePrivateFolder();
        EXPECT_TRUE (process->waitExit (10000));
        EXPECT_EQ (process->getPrivateFolder(), juce::File());
    }

    EXPECT_EQ (root.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);

    // A session dropped while its child still runs cleans up after itself too.
    {
        auto process = ProcessAndPipes::create (root.get());
        int error = 0;
        ASSERT_TRUE (process->makePrivateFolder (error));
        ASSERT_TRUE (process->createPipe ("p0", 0, error));
        ASSERT_TRUE (process->spawn (juce::File ("/bin/sleep"), { "30" }, error));
    }

    EXPECT_EQ (root.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
}

TEST (ProcessAndPipesThreadsTest, CancelEndsABlockedWriteWithinFiftyMilliseconds)
{
    Session session (1);
    // Opens the pipe and then reads nothing.
    ASSERT_TRUE (session.spawn (shell, { "-c", "exec 3< \"$0\"; exec sleep 30", session.pipePath (0) }));
    // The second exec replaces the shell with sleep, which keeps descriptor 3 open. The pipe
    // therefore has a reader, and once it is full the write waits instead of failing.
    ASSERT_EQ (session.process->waitConnect (0, 10000), Wait::connected);

    const auto data = pattern (64 << 20);
    // Carries the moment at which writeAll returned, taken on the writer thread, so the time this
    // thread needs to wake up does not count against the 50 ms.
    std::promise<std::chrono::steady_clock::time_point> ended;
    auto endedAt = ended.get_future();
    // Starts as true, so that false at the end can only come from writeAll.
    std::atomic<bool> result { true };

    std::thread writer ([&]
    {
        result = session.process->writeAll (0, data.getData(), data.getSize());
        ended.set_value (std::chrono::steady_clock::now());
    });

    // Let the writer fill the pipe and wait.
    EXPECT_EQ (endedAt.wait_for (std::chrono::milliseconds (300)), std::future_status::timeout);

    const auto cancelledAt = std::chrono::steady_clock::now();
    session.process->cancelIo();
    ASSERT_EQ (endedAt.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_LT (endedAt.get() - cancelledAt, std::chrono::milliseconds (50));
    writer.join();
    EXPECT_FALSE (result.load());

    // Every later wait and write fails at once.
    EXPECT_FALSE (session.process->writeAll (0, "x", 1));
    // Pipe 0 was connected before, yet the answer is cancelled: the cancel outranks the connection
    // and is not used up by the write it ended.
    EXPECT_EQ (session.process->waitConnect (0, 1000), Wait::cancelled);
    session.process->kill();
}

TEST (ProcessAndPipesThreadsTest, CancelEndsAConnectWait)
{
    Session session (1);
    ASSERT_TRUE (session.spawn (juce::File ("/bin/sleep"), { "30" }));

    std::promise<Wait> result;
    auto waited = result.get_future();
    // sleep does not open the pipe, and 20 seconds is longer than the five this test allows, so a
    // wait that ignored the cancel would fail the check below.
    std::thread waiter ([&] { result.set_value (session.process->waitConnect (0, 20000)); });

    // Lets the waiter get into its wait first. Were the cancel to come earlier, the wait would
    // still end as cancelled, because a cancel lasts.
    juce::Thread::sleep (50);
    const auto cancelledAt = std::chrono::steady_clock::now();
    session.process->cancelIo();
    ASSERT_EQ (waited.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_LT (std::chrono::steady_clock::now() - cancelledAt, std::chrono::milliseconds (50));
    EXPECT_EQ (waited.get(), Wait::cancelled);
    waiter.join();
    session.process->kill();
}

TEST (ProcessAndPipesThreadsTest, PipesAreWrittenFromTheirOwnThreads)
{
    Session session (2, 1 << 16);
    // The first cat runs in the background, so both pipes are read at the same time, and wait
    // keeps the shell alive until that cat is done too.
    ASSERT_TRUE (session.spawn (shell, { "-c", "cat \"$0\" > \"$0.out\" & cat \"$1\" > \"$1.out\"; wait",
                                         session.pipePath (0), session.pipePath (1) }));

    const auto first = pattern (3 << 20);
    // The same pattern as the first but 1 MiB shorter, so swapped pipes would show in the sizes.
    const auto second = pattern (2 << 20);
    std::atomic<bool> ok0 { false }, ok1 { false };

    std::thread a ([&] { ok0 = session.process->waitConnect (0, 10000) == Wait::connected
                               && session.process->writeAll (0, first.getData(), first.getSize()); });
    std::thread b ([&] { ok1 = session.process->waitConnect (1, 10000) == Wait::connected
                               && session.process->writeAll (1, second.getData(), second.getSize()); });
    a.join();
    b.join();
    EXPECT_TRUE (ok0.load());
    EXPECT_TRUE (ok1.load());

    const auto out0 = juce::File (session.pipePath (0) + ".out");
    const auto out1 = juce::File (session.pipePath (1) + ".out");
    // Both writers are joined by now, so closing cuts nothing off. The cats need this end of input
    // to finish, and their files are complete only after waitExit.
    session.process->closePipes();
    ASSERT_TRUE (session.process->waitExit (10000));

    juce::MemoryBlock copied0, copied1;
    ASSERT_TRUE (out0.loadFileAsData (copied0));
    ASSERT_TRUE (out1.loadFileAsData (copied1));
    EXPECT_TRUE (copied0 == first);
    EXPECT_TRUE (copied1 == second);
    // The child made these files, not the session, so they would keep the private folder from
    // being removed.
    out0.deleteFile();
    out1.deleteFile();
}

//==============================================================================
TEST (ProcessAndPipesTest, WhichSearchesOnlyAbsoluteFoldersForExecutables)
{
    TempFolder temp;
    const auto a = temp / "a";
    const auto b = temp / "b";
    const auto c = temp / "c";

    for (auto folder : { a, b, c })
        folder.createDirectory();

    a.getChildFile ("tool").replaceWithText ("#!/bin/sh\n"); // not executable
    b.getChildFile ("tool").createDirectory();               // a folder
    c.getChildFile ("tool").replaceWithText ("#!/bin/sh\n");
    c.getChildFile ("tool").setExecutePermission (true);

    // The empty entry, "relative" and "." would depend on the current directory and are skipped.
    // The search also has to pass the plain file in a and the folder in b before it finds the tool
    // in c.
    const auto path = a.getFullPathName() + "::relative:.:" + b.getFullPathName() + ":" + c.getFullPathName();
    EXPECT_EQ (ProcessAndPipes::which ("tool", path), c.getChildFile ("tool"));
    EXPECT_EQ (ProcessAndPipes::which ("tool", a.getFullPathName()), juce::File());
    EXPECT_EQ (ProcessAndPipes::which ("missing", path), juce::File());
    // c/tool does exist below this folder, but a name with a slash is not searched for.
    EXPECT_EQ (ProcessAndPipes::which ("c/tool", temp.get().getFullPathName()), juce::File());
    EXPECT_EQ (ProcessAndPipes::which ("", path), juce::File());
    // The result is spelled as it was searched, even on systems where /bin is itself a link.
    EXPECT_EQ (ProcessAndPipes::which ("sh", "/bin"), juce::File ("/bin/sh"));
}

TEST (ProcessAndPipesTest, CanonicalPathsResolveLinks)
{
    TempFolder temp;
    const auto real = temp / "real";
    real.replaceWithText ("x");
    ASSERT_TRUE (real.createSymbolicLink (temp / "link", true));

    EXPECT_EQ (ProcessAndPipes::canonical (temp / "link"), real);
    // A path that does not exist comes back unchanged, not as an empty file.
    EXPECT_EQ (ProcessAndPipes::canonical (temp / "none"), temp / "none");
}

TEST (ProcessAndPipesTest, AStartRemovesTheFoldersOfProcessesThatAreGoneAndNothingElse)
{
    TempFolder root;

    // No process ever has the largest id the system would give.
    const auto gone = juce::String (juce::File ("/proc/sys/kernel/pid_max").loadFileAsString().trim());
    const auto alive = juce::String (ProcessAndPipes::currentProcessId());
    ASSERT_TRUE (gone.isNotEmpty());

    // The mode is set by chmod after the folder is made, because the umask would otherwise have a
    // say in it. The default 0700 matches what a session gives its own folder.
    const auto make = [&] (const juce::String& name, const juce::StringArray& pipes, const juce::StringArray& files, int mode = 0700)
    {
        const auto folder = root.get().getChildFile (name);
        folder.createDirectory();
        ::chmod (folder.getFullPathName().toRawUTF8(), (mode_t) mode);

        for (auto& pipe : pipes)
            ::mkfifo (folder.getChildFile (pipe).getFullPathName().toRawUTF8(), 0600);

        for (auto& file : files)
            folder.getChildFile (file).replaceWithText ("ffmpeg said something");

        return folder;
    };

    struct Case
    {
        juce::File folder;
        bool removed;
    };

    // The first three belong to a dead process and are removed; the third has no id in its own
    // name, so that can only come from the files in it. The others stay: a living process, a
    // foreign file, a folder open to other users, and one where no name holds a process id.
    const Case cases[] = {
        { make ("tonefold-" + gone + "-a1b2c3", { "tonefold_video_" + gone + "_1_0", "tonefold_video_" + gone + "_1_1" },
                { "tonefold-video-" + gone + "-1.log" }), true },
        { make ("tonefold-" + gone + "-d4e5f6", {}, {}), true },
        { make ("tonefold-x7y8z9", { "tonefold_" + gone + "_2_0" }, { "tonefold-ffmpeg-" + gone + "-2.log" }), true },
        { make ("tonefold-" + alive + "-g7h8i9", { "tonefold_" + alive + "_1_0" }, {}), false },
        { make ("tonefold-" + gone + "-j1k2l3", {}, { "notes.txt" }), false },
        { make ("tonefold-" + gone + "-m4n5o6", {}, { "tonefold-video-" + gone + "-3.log" }, 0755), false },
        { make ("tonefold-p7q8r9", {}, { "probe.log" }), false },
    };

    EXPECT_EQ (ProcessAndPipes::removeAbandonedFolders (root.get()), 3);

    // The count alone could hide a wrong removal balanced by a wrong refusal, so each folder is
    // looked at.
    for (auto& c : cases)
        EXPECT_EQ (c.folder.isDirectory(), ! c.removed) << c.folder.getFileName();

    // The folder of a take running now is named for its process and stays.
    auto process = ProcessAndPipes::create (root.get());
    int code = 0;
    ASSERT_TRUE (process->makePrivateFolder (code));
    EXPECT_TRUE (process->getPrivateFolder().getFileName().startsWith ("tonefold-" + alive + "-"));
    // The four spared folders are still in the root, so 0 also shows that a second run leaves them
    // alone.
    EXPECT_EQ (ProcessAndPipes::removeAbandonedFolders (root.get()), 0);
    EXPECT_TRUE (process->getPrivateFolder().isDirectory());
    process->removePrivateFolder();
}
