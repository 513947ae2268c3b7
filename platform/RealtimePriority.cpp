#include "platform/RealtimePriority.h"

#include <dbus/dbus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SCHED_RESET_ON_FORK
 #define SCHED_RESET_ON_FORK 0x40000000
#endif

namespace
{
constexpr const char* rtkitService = "org.freedesktop.RealtimeKit1";
constexpr const char* rtkitPath = "/org/freedesktop/RealtimeKit1";

// How long a call to the system bus may take before it counts as refused.
constexpr int busTimeoutMs = 1000;

juce::String errnoText (int error)
{
    return juce::String (std::strerror (error));
}

/** SCHED_FIFO for the thread; 0 or the errno of the refusal. Children start as normal threads. */
int setFifo (pid_t thread, int priority)
{
    sched_param parameters {};
    parameters.sched_priority = priority;
    return ::sched_setscheduler (thread, SCHED_FIFO | SCHED_RESET_ON_FORK, &parameters) == 0 ? 0 : errno;
}

/** A private connection to the system bus that never ends the process when the bus goes away. */
struct SystemBus
{
    SystemBus()
    {
        dbus_error_init (&error);

        // The library reads the bus's address from the environment once per process and keeps
        // it, also when that connection failed; the address is read here at every request.
        if (const auto* address = std::getenv ("DBUS_SYSTEM_BUS_ADDRESS"); address != nullptr && *address != 0)
        {
            connection = dbus_connection_open_private (address, &error);

            if (connection != nullptr && ! dbus_bus_register (connection, &error))
            {
                dbus_connection_close (connection);
                dbus_connection_unref (connection);
                connection = nullptr;
            }
        }
        else
        {
            connection = dbus_bus_get_private (DBUS_BUS_SYSTEM, &error);
        }

        if (connection != nullptr)
            dbus_connection_set_exit_on_disconnect (connection, FALSE);
    }

    ~SystemBus()
    {
        if (connection != nullptr)
        {
            dbus_connection_close (connection);
            dbus_connection_unref (connection);
        }

        dbus_error_free (&error);
    }

    juce::String errorText() const
    {
        return dbus_error_is_set (&error) ? juce::String (error.name) + ": " + juce::String::fromUTF8 (error.message)
                                          : juce::String ("no answer");
    }

    /** Sends a call and waits for its reply; null with error set when it failed. */
    DBusMessage* call (DBusMessage* message)
    {
        dbus_error_free (&error);
        dbus_error_init (&error);
        auto* reply = dbus_connection_send_with_reply_and_block (connection, message, busTimeoutMs, &error);
        dbus_message_unref (message);
        return reply;
    }

    /** A property of RealtimeKit as a 64-bit number (it answers int32 or int64 variants). */
    bool readProperty (const char* name, dbus_int64_t& value)
    {
        auto* message = dbus_message_new_method_call (rtkitService, rtkitPath, "org.freedesktop.DBus.Properties", "Get");

        if (message == nullptr)
            return false;

        const char* interfaceName = rtkitService;
        dbus_message_append_args (message, DBUS_TYPE_STRING, &interfaceName, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        auto* reply = call (message);

        if (reply == nullptr)
            return false;

        DBusMessageIter iterator, variant;
        auto ok = false;

        if (dbus_message_iter_init (reply, &iterator) && dbus_message_iter_get_arg_type (&iterator) == DBUS_TYPE_VARIANT)
        {
            dbus_message_iter_recurse (&iterator, &variant);

            if (dbus_message_iter_get_arg_type (&variant) == DBUS_TYPE_INT32)
            {
                dbus_int32_t v = 0;
                dbus_message_iter_get_basic (&variant, &v);
                value = v;
                ok = true;
            }
            else if (dbus_message_iter_get_arg_type (&variant) == DBUS_TYPE_INT64)
            {
                dbus_message_iter_get_basic (&variant, &value);
                ok = true;
            }
        }

        dbus_message_unref (reply);
        return ok;
    }

    DBusConnection* connection = nullptr;
    DBusError error;
};
} // namespace

namespace RealtimePriority
{
pid_t currentThreadId() noexcept
{
    return (pid_t) ::syscall (SYS_gettid);
}

Grant requestThroughRealtimeKit (pid_t thread, int wantedPriority)
{
    Grant grant;
    SystemBus bus;

    if (bus.connection == nullptr)
    {
        grant.how = "RealtimeKit: no system bus (" + bus.errorText() + ")";
        return grant;
    }

    dbus_int64_t maxPriority = 0, maxRealtimeMicroseconds = 0;

    if (! bus.readProperty ("MaxRealtimePriority", maxPriority) || ! bus.readProperty ("RTTimeUSecMax", maxRealtimeMicroseconds))
    {
        grant.how = "RealtimeKit: not available (" + bus.errorText() + ")";
        return grant;
    }

    const auto priority = (int) juce::jmin ((dbus_int64_t) wantedPriority, maxPriority);

    if (priority < 1 || maxRealtimeMicroseconds <= 0)
    {
        grant.how = "RealtimeKit: allows no real-time priority";
        return grant;
    }

    // RealtimeKit serves only processes whose real-time CPU time is limited to its own bound: a
    // real-time thread that never sleeps for that long is then stopped by the kernel.
    rlimit limit {};

    if (::getrlimit (RLIMIT_RTTIME, &limit) == 0
        && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > (rlim_t) maxRealtimeMicroseconds))
    {
        limit.rlim_cur = limit.rlim_max = (rlim_t) maxRealtimeMicroseconds;

        if (::setrlimit (RLIMIT_RTTIME, &limit) != 0)
        {
            grant.how = "RealtimeKit: RLIMIT_RTTIME could not be set (" + errnoText (errno) + ")";
            return grant;
        }
    }

    auto* message = dbus_message_new_method_call (rtkitService, rtkitPath, rtkitService, "MakeThreadRealtime");

    if (message == nullptr)
    {
        grant.how = "RealtimeKit: out of memory";
        return grant;
    }

    dbus_uint64_t threadId = (dbus_uint64_t) thread;
    dbus_uint32_t priorityArgument = (dbus_uint32_t) priority;
    dbus_message_append_args (message, DBUS_TYPE_UINT64, &threadId, DBUS_TYPE_UINT32, &priorityArgument, DBUS_TYPE_INVALID);

    if (auto* reply = bus.call (message))
    {
        dbus_message_unref (reply);
        grant.granted = true;
        grant.priority = priority;
        grant.how = "RealtimeKit";
        return grant;
    }

    grant.how = "RealtimeKit refused (" + bus.errorText() + ")";
    return grant;
}

Grant request (pid_t thread, int wantedPriority)
{
    Grant grant;
    rlimit limit {};
    const auto hasLimit = ::getrlimit (RLIMIT_RTPRIO, &limit) == 0;
    const auto allowed = hasLimit && limit.rlim_cur != RLIM_INFINITY ? (int) limit.rlim_cur : wantedPriority;
    const auto limitText = "RLIMIT_RTPRIO " + (hasLimit && limit.rlim_cur != RLIM_INFINITY ? juce::String ((int) limit.rlim_cur)
                                                                                               : juce::String ("unlimited"));

    // Within the limit first; with none, the privilege to exceed it may still allow the priority.
    const auto direct = allowed >= 1 ? juce::jmin (wantedPriority, allowed) : wantedPriority;
    const auto error = setFifo (thread, direct);

    if (error == 0)
    {
        grant.granted = true;
        grant.priority = direct;
        grant.how = allowed >= 1 ? "SCHED_FIFO within " + limitText : "SCHED_FIFO beyond " + limitText + " (privileged)";
        return grant;
    }

    if (error != EPERM)
    {
        grant.how = "SCHED_FIFO refused (" + errnoText (error) + ")";
        return grant;
    }

    grant = requestThroughRealtimeKit (thread, wantedPriority);

    if (! grant.granted)
        grant.how = limitText + ", and " + grant.how;

    return grant;
}

juce::String describeScheduling (pid_t thread)
{
    const auto policy = ::sched_getscheduler (thread);

    if (policy < 0)
        return {};

    sched_param parameters {};
    ::sched_getparam (thread, &parameters);

    switch (policy & ~SCHED_RESET_ON_FORK)
    {
        case SCHED_FIFO:   return "SCHED_FIFO " + juce::String (parameters.sched_priority);
        case SCHED_RR:     return "SCHED_RR " + juce::String (parameters.sched_priority);
        case SCHED_OTHER:  return "SCHED_OTHER";
        case SCHED_BATCH:  return "SCHED_BATCH";
        case SCHED_IDLE:   return "SCHED_IDLE";
        default:           return "policy " + juce::String (policy);
    }
}
} // namespace RealtimePriority
