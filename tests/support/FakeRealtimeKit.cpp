/*
 * Starts a private D-Bus daemon and answers RealtimeKit calls on it from a thread of its own. The
 * constructor waits for the daemon's socket, starts the thread, then waits until the thread either
 * owns the service name or gives up. From then on the thread polls for messages and leaves each
 * realtime request in atomics that the test can read while it runs. The destructor ends the thread
 * before the daemon.
 */
#include "support/FakeRealtimeKit.h"

#include <dbus/dbus.h>

namespace tonefold::test
{
namespace
{
constexpr const char* service = "org.freedesktop.RealtimeKit1";
constexpr const char* path = "/org/freedesktop/RealtimeKit1";
} // namespace

FakeRealtimeKit::FakeRealtimeKit (int maxPriorityToOffer, juce::int64 maxRealtimeMicroseconds)
    : maxPriority (maxPriorityToOffer), maxMicroseconds (maxRealtimeMicroseconds)
{
    // The bus listens on a socket of its own, there once the daemon is ready.
    const auto socket = folder.get().getChildFile ("bus");
    busAddress = "unix:path=" + socket.getFullPathName();

    // --nofork keeps the daemon as our direct child, so isRunning and kill act on it. Stream flags
    // of 0 capture no output, so there is no pipe that needs reading.
    if (! daemon.start (juce::StringArray { "dbus-daemon", "--session", "--nofork", "--address=" + busAddress }, 0))
    {
        problem = "dbus-daemon could not be started";
        return;
    }

    // One deadline of 10 seconds covers both waits below; a slow daemon leaves less time for the
    // service name.
    const auto end = juce::Time::getMillisecondCounter() + 10000;

    while (! socket.exists() && daemon.isRunning() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);

    if (! socket.exists())
    {
        problem = "dbus-daemon did not listen at " + busAddress;
        return;
    }

    server = std::thread ([this] { serve(); });

    while (! serving.load() && ! stop.load() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);

    ready = serving.load();

    if (! ready && problem.isEmpty())
        problem = "the stand-in did not take its name on the bus";
}

FakeRealtimeKit::~FakeRealtimeKit()
{
    // Must come before join, as serve loops until it sees this flag. The thread is not joinable
    // when the constructor returned early.
    stop = true;

    if (server.joinable())
        server.join();

    if (daemon.isRunning())
        daemon.kill();
}

void FakeRealtimeKit::serve()
{
    DBusError error;
    dbus_error_init (&error);
    auto* connection = dbus_connection_open_private (busAddress.toRawUTF8(), &error);

    // A private connection has to register with the bus before it can ask for a name. DO_NOT_QUEUE
    // makes the request fail at once if the name is taken.
    if (connection == nullptr || ! dbus_bus_register (connection, &error)
        || dbus_bus_request_name (connection, service, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    {
        problem = "the stand-in could not register: " + juce::String (dbus_error_is_set (&error) ? error.message : "");
        dbus_error_free (&error);

        if (connection != nullptr)
        {
            dbus_connection_close (connection);
            dbus_connection_unref (connection);
        }

        // Set after problem, so the constructor's wait ends early and finds the reason already
        // there.
        stop = true;
        return;
    }

    serving = true;

    while (! stop.load())
    {
        // Blocks for at most 20 ms, which bounds how long an idle thread takes to notice stop.
        dbus_connection_read_write (connection, 20);

        while (auto* message = dbus_connection_pop_message (connection))
        {
            DBusMessage* reply = nullptr;

            if (dbus_message_is_method_call (message, "org.freedesktop.DBus.Properties", "Get"))
            {
                const char* interfaceName = nullptr;
                const char* property = nullptr;
                dbus_message_get_args (message, nullptr, DBUS_TYPE_STRING, &interfaceName, DBUS_TYPE_STRING, &property,
                                       DBUS_TYPE_INVALID);
                reply = dbus_message_new_method_return (message);
                DBusMessageIter iterator, variant;
                dbus_message_iter_init_append (reply, &iterator);

                if (juce::String (property) == "RTTimeUSecMax")
                {
                    dbus_int64_t value = maxMicroseconds;
                    dbus_message_iter_open_container (&iterator, DBUS_TYPE_VARIANT, "x", &variant);
                    dbus_message_iter_append_basic (&variant, DBUS_TYPE_INT64, &value);
                }
                else
                {
                    // Any other property is answered with 0 and not with an error. The container's
                    // signature must match the appended type: "i" here, "x" for the 64-bit value
                    // above.
                    dbus_int32_t value = juce::String (property) == "MaxRealtimePriority" ? maxPriority : 0;
                    dbus_message_iter_open_container (&iterator, DBUS_TYPE_VARIANT, "i", &variant);
                    dbus_message_iter_append_basic (&variant, DBUS_TYPE_INT32, &value);
                }

                dbus_message_iter_close_container (&iterator, &variant);
            }
            else if (dbus_message_is_method_call (message, service, "MakeThreadRealtime"))
            {
                dbus_uint64_t thread = 0;
                dbus_uint32_t priority = 0;
                dbus_message_get_args (message, nullptr, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority, DBUS_TYPE_INVALID);
                lastThread = thread;
                lastPriority = priority;
                // Counted last, so a test that sees the new count also finds this call's thread
                // and priority. Refused calls count too.
                ++calls;

                reply = refuse.load() ? dbus_message_new_error (message, DBUS_ERROR_ACCESS_DENIED, "Operation not permitted")
                                      : dbus_message_new_method_return (message);
            }

            // Messages that match neither call, such as signals from the bus, get no reply and are
            // just released.
            if (reply != nullptr)
            {
                dbus_connection_send (connection, reply, nullptr);
                dbus_message_unref (reply);
            }

            dbus_message_unref (message);
        }
    }

    // Sending only queues a reply, so flush before closing. A private connection must be closed
    // before its last reference goes.
    dbus_connection_flush (connection);
    dbus_connection_close (connection);
    dbus_connection_unref (connection);
}
} // namespace tonefold::test
