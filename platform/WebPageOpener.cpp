#include "platform/WebPageOpener.h"

#include "platform/CrashSignals.h"
#include "platform/WebAddress.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

bool isOpenableWebPage (const juce::String& url)
{
    // xdg-open is itself a shell script that hands the address on to other programs: only the
    // characters of an ordinary address pass, none that a shell gives a meaning to unquoted
    // besides the query's "&", which every script quotes.
    return url.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#=&%+@,")
           && webaddress::schemeOf (url) == "https" && webaddress::hostOf (url).isNotEmpty();
}

bool openWebPage (const juce::String& httpsUrl)
{
    if (! isOpenableWebPage (httpsUrl))
        return false;

    const juce::File opener ("/usr/bin/xdg-open");

    if (! opener.existsAsFile())
        return false;

    const auto path = opener.getFullPathName();
    const char* const argv[] = { path.toRawUTF8(), httpsUrl.toRawUTF8(), nullptr };
    pid_t child = 0;

    if (posix_spawn (&child, argv[0], nullptr, nullptr, const_cast<char* const*> (argv), environ) != 0)
        return false;

    // Reaped in the background: the browser may take its time, and no zombie is left behind.
    std::thread ([child]
    {
        platform::ensureAlternateSignalStack();
        int status = 0;
        waitpid (child, &status, 0);
    }).detach();

    return true;
}
