#pragma once

#include <pipewire/pipewire.h>

/** The part of libpipewire-0.3 that live output and its tests use, resolved at run time, so that
    the program and the plug-in start on a system without PipeWire and only live output goes
    missing there.

    Threads: any; the table is filled once and never changes. */
struct PipeWireLibrary
{
#define TONEFOLD_PIPEWIRE_FUNCTIONS(X)                                                                    \
    X (pw_init) X (pw_thread_loop_new) X (pw_thread_loop_destroy) X (pw_thread_loop_start)               \
    X (pw_thread_loop_stop) X (pw_thread_loop_lock) X (pw_thread_loop_unlock) X (pw_thread_loop_get_loop) \
    X (pw_context_new) X (pw_context_destroy) X (pw_context_connect) X (pw_core_disconnect)              \
    X (pw_proxy_destroy) X (pw_properties_new) X (pw_properties_set)                                     \
    X (pw_stream_new) X (pw_stream_destroy) X (pw_stream_add_listener) X (pw_stream_connect)             \
    X (pw_stream_update_params) X (pw_stream_dequeue_buffer) X (pw_stream_queue_buffer)                  \
    X (pw_stream_get_node_id)

#define TONEFOLD_PIPEWIRE_MEMBER(name) decltype (&::name) name = nullptr;
    TONEFOLD_PIPEWIRE_FUNCTIONS (TONEFOLD_PIPEWIRE_MEMBER)
#undef TONEFOLD_PIPEWIRE_MEMBER

    /** Whether the library was found with every function above (and pw_init has run). */
    bool loaded = false;

    /** The process's table, loaded on first use; never unloaded, since the library's threads may
        outlive any one user. */
    static const PipeWireLibrary& get();
};
