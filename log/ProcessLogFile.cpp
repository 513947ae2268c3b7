#include "log/ProcessLogFile.h"

#include "log/Log.h"
#include "log/WriteWhole.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Nothing at the path yet, or a regular file (through a link too). */
bool isRegularOrMissing (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;

    return S_ISREG (info.st_mode);
}

/** The file opened for appending, made when missing, or -1 with the reason. Opening never waits:
    a named pipe without a reader is refused at once, one with a reader and any device after the
    open, as is whatever was put at the path meanwhile. */
int openForAppending (const juce::File& file, juce::String& problem)
{
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(),
                                   O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);

    if (descriptor < 0)
    {
        problem = errno == ENXIO ? juce::String ("it is not a regular file") : juce::String (std::strerror (errno));
        return -1;
    }

    struct stat info {};

    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        problem = "it is not a regular file";
        return -1;
    }

    return descriptor;
}

} // namespace

ProcessLogFile::ProcessLogFile (const juce::File& file, const juce::String& welcomeMessage,
                                juce::int64 maxInitialFileSizeBytes)
{
    // The framework's trimming opens the file the usual way, which a pipe would hold up.
    if (isRegularOrMissing (file))
        juce::FileLogger::trimFileSize (file, maxInitialFileSizeBytes);

    juce::String problem;
    descriptor = openForAppending (file, problem);
    writesToFile = descriptor >= 0;

    if (writesToFile)
        logFile = file;
    else
        descriptor = STDERR_FILENO;

    juce::String welcome;
    welcome << juce::newLine
            << "**********************************************************" << juce::newLine
            << welcomeMessage << juce::newLine
            << "Log started: " << juce::Time::getCurrentTime().toString (true, true) << juce::newLine;

    append (welcome);

    if (! writesToFile)
        logMessage (logTimestamp() + " | The log goes to standard error: " + file.getFullPathName()
                    + " cannot be written (" + problem + ")");
}

ProcessLogFile::~ProcessLogFile()
{
    if (writesToFile)
        ::close (descriptor);
}

juce::File ProcessLogFile::getLogFile() const
{
    return logFile;
}

int ProcessLogFile::duplicateDescriptor() const
{
    return ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
}

juce::String ProcessLogFile::asOneLine (const juce::String& message)
{
    auto isControl = [] (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    };

    auto p = message.getCharPointer();

    for (;;)
    {
        const auto c = p.getAndAdvance();

        if (c == 0)
            return message;

        if (isControl (c))
            break;
    }

    juce::MemoryOutputStream line;

    for (auto q = message.getCharPointer(); ! q.isEmpty();)
    {
        const auto c = q.getAndAdvance();

        if (! isControl (c))
            line.appendUTF8Char (c);
        else if (c == '\n')
            line << "\\n";
        else if (c == '\r')
            line << "\\r";
        else if (c == '\t')
            line << "\\t";
        else
            line << (c <= 0xff ? "\\x" : "\\u")
                 << juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', c <= 0xff ? 2 : 4);
    }

    return line.toUTF8();
}

void ProcessLogFile::logMessage (const juce::String& message)
{
    append (asOneLine (message));
}

void ProcessLogFile::append (const juce::String& text)
{
    const auto line = text + juce::newLine;

    const juce::ScopedLock lock (logLock);

    // A debug build also shows each line on standard error, where the log itself may go.
    if (writesToFile)
    {
        DBG (text);
    }

    writeWhole (descriptor, line.toRawUTF8(), line.getNumBytesAsUTF8());
}
