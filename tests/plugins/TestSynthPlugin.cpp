// A tiny VST3 instrument used only by the tests of the plug-in host.
//
// One module is laid out as several bundles; what a copy does is chosen by its own file name, so
// the host's scanner can be tried against well-behaved and broken plug-ins without building three:
//  - a name containing "Crash" crashes as soon as the host asks for its factory,
//  - a name containing "Hang" never returns from that call,
//  - anything else is a sine synthesiser with one parameter, "Level", that it keeps in its state;
//    a name containing "View" also has an editor: an X11 window of its own connection, made the
//    way some toolkits make theirs, after a helper window that is gone again at once.
//
// It is written directly against the VST3 interfaces, without the SDK's helper classes.

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include <X11/Xlib.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Not 0: the framework's host turns MIDI controllers into changes of parameter 0 for plug-ins
// without a controller mapping, and the tests send controllers.
constexpr ParamID levelParamId = 1000;
// Leads the saved state: getState writes it first and setState turns down a stream that does not
// begin with it.
constexpr uint32 stateMagic = 0x4e534654; // "TFSN"

// Looks up which shared library holds this very function, so each copy of the module learns its
// own file name. The folder and the last extension are cut off: "/a/ToneTestView.so" gives
// "ToneTestView". A name without a slash or a dot is kept whole.
std::string moduleStem()
{
    Dl_info info {};

    if (dladdr (reinterpret_cast<void*> (&moduleStem), &info) == 0 || info.dli_fname == nullptr)
        return "ToneTestSine";

    std::string path (info.dli_fname);
    auto slash = path.find_last_of ('/');
    auto name = slash == std::string::npos ? path : path.substr (slash + 1);
    auto dot = name.find_last_of ('.');
    return dot == std::string::npos ? name : name.substr (0, dot);
}

// A stable class id per bundle name, so that copies under different names are different plug-ins.
void makeClassId (const std::string& name, TUID out)
{
    // The id depends on the name alone, so it is the same in each process that loads the copy, and
    // a host can find the plug-in again by an id from an earlier scan.
    uint64 hash = 1469598103934665603ull;

    for (auto c : name)
        hash = (hash ^ (uint8) c) * 1099511628211ull;

    // The hash has only 8 bytes and the id needs 16, so mixing goes on with the index and the top
    // byte is taken after each round.
    for (int i = 0; i < 16; ++i)
    {
        hash = (hash ^ (uint64) i) * 1099511628211ull;
        out[i] = (char) (hash >> 56);
    }
}

void copyToString128 (const char* text, String128 out)
{
    // A String128 holds 128 units, so at most 127 characters are copied and the last place stays
    // free for the terminating zero. Characters are widened one by one, which suits the plain
    // ASCII texts used here.
    int i = 0;

    for (; text[i] != 0 && i < 127; ++i)
        out[i] = (char16) text[i];

    out[i] = 0;
}

//==============================================================================
/** The editor of a "View" copy. Its window lives on a display connection of its own, as a plug-in
    written with another toolkit would have it. Before that window it makes a helper window in the
    host's window and destroys it again at once, so the host learns of a child window that is gone
    by the time it looks at it. */
class TestView final : public IPlugView
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, IPlugView_iid))
        {
            *obj = static_cast<IPlugView*> (this);
            // The caller receives a reference of its own and has to release it.
            addRef();
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return (uint32) ++refCount; }

    uint32 PLUGIN_API release() override
    {
        // The new count is kept in a local because the object may be gone by the time it is
        // returned.
        auto left = --refCount;

        if (left == 0)
            delete this;

        return (uint32) left;
    }

    tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override
    {
        // Only embedding into an X11 window is offered; attached asks this method as well, so the
        // two cannot disagree.
        return std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API attached (void* parent, FIDString type) override
    {
        // A non-null display marks the view as attached, so a second call without removed in
        // between is refused and the first window and connection are not lost.
        if (isPlatformTypeSupported (type) != kResultTrue || display != nullptr)
            return kResultFalse;

        // A null name makes Xlib take the display from the DISPLAY environment variable. When none
        // can be reached, the view stays detached and may be attached again later.
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return kResultFalse;

        const auto parentWindow = (Window) (uintptr_t) parent;
        // Both requests go out in order on this connection, so the server creates the helper and
        // destroys it before it sees the request for the real window.
        const auto helper = XCreateSimpleWindow (display, parentWindow, 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow (display, helper);

        window = XCreateSimpleWindow (display, parentWindow, 0, 0, width, height, 0, 0, 0x3070b0);
        XMapWindow (display, window);
        // Xlib only queues requests. The round trip makes the server process them all, so the
        // window exists and is mapped when the host gets control back.
        XSync (display, False);
        return kResultOk;
    }

    tresult PLUGIN_API removed() override
    {
        // Safe to call twice, or without a successful attached: the fields are reset below, so the
        // destructor's call does nothing after the host's own, and the view can be attached anew.
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }

        display = nullptr;
        window = 0;
        return kResultOk;
    }

    tresult PLUGIN_API onWheel (float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown (char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp (char16, int16, int16) override { return kResultFalse; }

    tresult PLUGIN_API getSize (ViewRect* size) override
    {
        if (size == nullptr)
            return kInvalidArgument;

        *size = ViewRect (0, 0, width, height);
        return kResultOk;
    }

    tresult PLUGIN_API onSize (ViewRect*) override { return kResultOk; }
    tresult PLUGIN_API onFocus (TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame (IPlugFrame*) override { return kResultOk; }
    tresult PLUGIN_API canResize() override { return kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint (ViewRect*) override { return kResultOk; }

private:
    // Private, so the view can end only through release. A host that drops the view without
    // calling removed still gets its window destroyed and its connection closed here.
    ~TestView() { removed(); }

    static constexpr int width = 320, height = 200;

    // Starts at one, the reference that createView hands to its caller without a further addRef.
    std::atomic<int32> refCount { 1 };
    Display* display = nullptr;
    Window window = 0;
};

//==============================================================================
class TestSynth final : public IComponent,
                        public IAudioProcessor,
                        public IEditController
{
public:
    // Component, processor and controller are one object, and getControllerClassId names no
    // separate class. A level set through the controller is therefore the one process reads, with
    // no messages between two halves.
    TestSynth() = default;

    // FUnknown
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // FUnknown and IPluginBase are reachable through more than one base, so a cast to them
        // would be ambiguous. Both are answered with the IComponent pointer, which also keeps the
        // FUnknown pointer the same for each query, as COM-style identity requires.
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, IComponent_iid)
            || FUnknownPrivate::iidEqual (iid, IPluginBase_iid))
            *obj = static_cast<IComponent*> (this);
        else if (FUnknownPrivate::iidEqual (iid, IAudioProcessor_iid))
            *obj = static_cast<IAudioProcessor*> (this);
        else if (FUnknownPrivate::iidEqual (iid, IEditController_iid))
            *obj = static_cast<IEditController*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

        addRef();
        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override { return (uint32) ++refCount; }

    uint32 PLUGIN_API release() override
    {
        auto left = --refCount;

        if (left == 0)
            delete this;

        return (uint32) left;
    }

    // IPluginBase
    tresult PLUGIN_API initialize (FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }

    // IComponent
    tresult PLUGIN_API getControllerClassId (TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode (IoMode) override { return kResultOk; }

    // One stereo audio output and one event input; there is no audio input and no event output.
    // getBusInfo relies on these counts to refuse a bus that does not exist.
    int32 PLUGIN_API getBusCount (MediaType type, BusDirection dir) override
    {
        if (type == kAudio)
            return dir == kOutput ? 1 : 0;

        return dir == kInput ? 1 : 0;
    }

    tresult PLUGIN_API getBusInfo (MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        if (index != 0 || getBusCount (type, dir) == 0)
            return kInvalidArgument;

        bus.mediaType = type;
        bus.direction = dir;
        // For an event bus the count means MIDI channels, hence 16.
        bus.channelCount = type == kAudio ? 2 : 16;
        copyToString128 (type == kAudio ? "Output" : "MIDI In", bus.name);
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }

    tresult PLUGIN_API getRoutingInfo (RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus (MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive (TBool) override { return kResultOk; }

    tresult PLUGIN_API setState (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        uint32 magic = 0;
        float value = 0.0f;
        int32 read = 0;

        // A short read counts as failure too, so an empty or cut-off stream leaves the level as it
        // was; the level is stored only after both reads have succeeded.
        if (stream->read (&magic, sizeof (magic), &read) != kResultOk || read != (int32) sizeof (magic) || magic != stateMagic)
            return kResultFalse;

        if (stream->read (&value, sizeof (value), &read) != kResultOk || read != (int32) sizeof (value))
            return kResultFalse;

        // Keeps a restored level between 0 and 1: 1.5 becomes 1. A NaN becomes 0, since fmax
        // returns its other argument then.
        level.store (std::fmin (1.0f, std::fmax (0.0f, value)));
        return kResultOk;
    }

    tresult PLUGIN_API getState (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        // Copies, because write takes a pointer to non-const data and the level should be read
        // from the atomic just once. The order, marker and then level, must match the reads in
        // setState.
        auto magic = stateMagic;
        auto value = level.load();
        int32 written = 0;
        stream->write (&magic, sizeof (magic), &written);
        stream->write (&value, sizeof (value), &written);
        return kResultOk;
    }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement*, int32 numIns, SpeakerArrangement* outputs, int32 numOuts) override
    {
        // The host may only confirm the fixed layout, no input and one stereo output; other
        // proposals are refused and change nothing.
        return numIns == 0 && numOuts == 1 && outputs != nullptr && outputs[0] == SpeakerArr::kStereo ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr) override
    {
        if (dir != kOutput || index != 0)
            return kInvalidArgument;

        arr = SpeakerArr::kStereo;
        return kResultOk;
    }

    // process writes through the 32-bit channel pointers only, so 64-bit processing must be
    // declined here.
    tresult PLUGIN_API canProcessSampleSize (int32 size) override { return size == kSample32 ? kResultTrue : kResultFalse; }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }

    tresult PLUGIN_API setupProcessing (ProcessSetup& setup) override
    {
        // handleEvent divides by the rate, so zero or a negative value is replaced. A voice that
        // is already sounding keeps the increment it was started with.
        sampleRate = setup.sampleRate > 0 ? setup.sampleRate : 44100.0;
        return kResultOk;
    }

    tresult PLUGIN_API setProcessing (TBool) override { return kResultOk; }

    tresult PLUGIN_API process (ProcessData& data) override
    {
        // Comes before the check of the outputs, because a VST3 host may call process without any
        // audio just to deliver parameter changes.
        readParameterChanges (data.inputParameterChanges);

        if (data.numOutputs < 1 || data.outputs == nullptr || data.outputs[0].channelBuffers32 == nullptr)
            return kResultOk;

        auto& out = data.outputs[0];
        auto eventCount = data.inputEvents != nullptr ? data.inputEvents->getEventCount() : 0;
        int32 eventIndex = 0;
        // Read once, so the gain is constant within a block. At the default level one voice peaks
        // at 0.8 * 0.2 = 0.16, and a chord of three stays below 0.48.
        auto gain = level.load() * 0.2f;

        for (int32 s = 0; s < data.numSamples; ++s)
        {
            // Events are taken in list order, which has to be ordered by offset. One that lies
            // ahead ends the loop and is fetched again for the next sample, so a note with offset
            // 100 is first heard in sample 100. Several events with the same offset are handled
            // together before that sample is computed.
            while (eventIndex < eventCount)
            {
                Event e {};

                if (data.inputEvents->getEvent (eventIndex, e) != kResultOk)
                {
                    // Stepping over an event that cannot be fetched keeps this loop from asking
                    // for it forever.
                    ++eventIndex;
                    continue;
                }

                if (e.sampleOffset > s)
                    break;

                handleEvent (e);
                ++eventIndex;
            }

            float sample = 0.0f;

            for (auto& v : voices)
            {
                if (v.pitch < 0)
                    continue;

                sample += gain * (float) std::sin (v.phase);
                v.phase += v.increment;

                // Wrapping keeps the phase small, so a long note does not lose precision. One
                // subtraction is enough while the increment stays below a full turn.
                if (v.phase > 2.0 * M_PI)
                    v.phase -= 2.0 * M_PI;
            }

            for (int32 c = 0; c < out.numChannels; ++c)
                out.channelBuffers32[c][s] = sample;
        }

        // Each bit marks a silent channel. Clearing them all tells the host to read the buffers,
        // even when no voice sounds and they hold zeros.
        out.silenceFlags = 0;
        return kResultOk;
    }

    // A note-off silences its voice at once, so nothing rings on after the last event.
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // IEditController
    tresult PLUGIN_API setComponentState (IBStream* stream) override { return setState (stream); }
    int32 PLUGIN_API getParameterCount() override { return 1; }

    tresult PLUGIN_API getParameterInfo (int32 index, ParameterInfo& info) override
    {
        if (index != 0)
            return kInvalidArgument;

        // Clearing first leaves the step count at 0, which means a continuous parameter in VST3,
        // and the units empty.
        info = {};
        info.id = levelParamId;
        copyToString128 ("Level", info.title);
        copyToString128 ("Level", info.shortTitle);
        // Has to agree with the initial value of level, or a host that resets the parameter would
        // not get back to the state of a new instance.
        info.defaultNormalizedValue = 0.8;
        info.flags = ParameterInfo::kCanAutomate;
        return kResultOk;
    }

    tresult PLUGIN_API getParamStringByValue (ParamID, ParamValue value, String128 out) override
    {
        copyToString128 (std::to_string (value).c_str(), out);
        return kResultOk;
    }

    tresult PLUGIN_API getParamValueByString (ParamID, TChar*, ParamValue&) override { return kNotImplemented; }
    // Plain and normalised values are the same here, so both conversions hand the value through.
    ParamValue PLUGIN_API normalizedParamToPlain (ParamID, ParamValue value) override { return value; }
    ParamValue PLUGIN_API plainParamToNormalized (ParamID, ParamValue value) override { return value; }
    ParamValue PLUGIN_API getParamNormalized (ParamID id) override { return id == levelParamId ? level.load() : 0.0; }

    tresult PLUGIN_API setParamNormalized (ParamID id, ParamValue value) override
    {
        if (id != levelParamId)
            return kInvalidArgument;

        level.store ((float) value);
        return kResultOk;
    }

    tresult PLUGIN_API setComponentHandler (IComponentHandler*) override { return kResultOk; }
    IPlugView* PLUGIN_API createView (FIDString) override
    {
        // Only copies with "View" in their file name have an editor; for the others null tells the
        // host there is none. The caller takes over the view's first reference.
        return moduleStem().find ("View") != std::string::npos ? new TestView() : nullptr;
    }

private:
    // A negative pitch marks the voice as free; phase is in radians and increment is the radians
    // added per sample.
    struct Voice
    {
        int16 pitch = -1;
        double phase = 0.0;
        double increment = 0.0;
    };

    void handleEvent (const Event& e)
    {
        // A note-on with velocity 0 falls through to the branch below and ends the note, following
        // the MIDI convention.
        if (e.type == Event::kNoteOnEvent && e.noteOn.velocity > 0.0f)
        {
            for (auto& v : voices)
            {
                // The first free voice takes the note. While all 16 are busy a further note is
                // dropped; no sounding voice is cut off for it.
                if (v.pitch < 0)
                {
                    v.pitch = e.noteOn.pitch;
                    // A sine that starts at phase 0 begins at zero, so the note sets in without a
                    // jump.
                    v.phase = 0.0;
                    // Equal temperament around pitch 69 at 440 Hz. Pitch 57 is one octave lower,
                    // 220 Hz, which at 48000 Hz gives about 0.0288 radians per sample.
                    v.increment = 2.0 * M_PI * 440.0 * std::pow (2.0, (e.noteOn.pitch - 69) / 12.0) / sampleRate;
                    return;
                }
            }
        }
        else if (e.type == Event::kNoteOffEvent || e.type == Event::kNoteOnEvent)
        {
            auto pitch = e.type == Event::kNoteOffEvent ? e.noteOff.pitch : e.noteOn.pitch;

            // Frees each voice with this pitch, so one note-off ends a note that was started
            // twice. The channel is not looked at.
            for (auto& v : voices)
                if (v.pitch == pitch)
                    v.pitch = -1;
        }
    }

    void readParameterChanges (IParameterChanges* changes)
    {
        if (changes == nullptr)
            return;

        for (int32 i = 0; i < changes->getParameterCount(); ++i)
        {
            auto* queue = changes->getParameterData (i);

            if (queue == nullptr || queue->getParameterId() != levelParamId || queue->getPointCount() <= 0)
                continue;

            int32 offset = 0;
            ParamValue value = 0.0;

            // Only the last point of the queue counts. A ramp from 0.2 to 0.6 within one block
            // sets 0.6 for the whole block, as process reads the level after this.
            if (queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultOk)
                level.store ((float) value);
        }
    }

    std::atomic<int32> refCount { 1 };
    // Atomic because hosts use the controller and the state methods from another thread than the
    // one that runs process.
    std::atomic<float> level { 0.8f };
    double sampleRate = 44100.0;
    Voice voices[16];
};

//==============================================================================
class TestSynthFactory final : public IPluginFactory2
{
public:
    // The id is made from the member, as the argument has been moved from by then.
    explicit TestSynthFactory (std::string nameIn) : name (std::move (nameIn)) { makeClassId (name, classId); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, IPluginFactory_iid)
            || FUnknownPrivate::iidEqual (iid, IPluginFactory2_iid))
        {
            *obj = static_cast<IPluginFactory2*> (this);
            // IPluginFactory2 extends IPluginFactory, so one pointer serves all three ids, and the
            // caller gets its own reference.
            addRef();
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return (uint32) ++refCount; }

    uint32 PLUGIN_API release() override
    {
        auto left = --refCount;

        if (left == 0)
            delete this;

        return (uint32) left;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;

        *info = PFactoryInfo ("Tonefold Tests", "", "", PFactoryInfo::kUnicode);
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (index != 0 || info == nullptr)
            return kInvalidArgument;

        *info = PClassInfo (classId, PClassInfo::kManyInstances, kVstAudioEffectClass, name.c_str());
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        // Gives the same id and name as getClassInfo, so a host that reads either finds the same
        // plug-in. Only this form carries the subcategory that marks it as an instrument.
        if (index != 0 || info == nullptr)
            return kInvalidArgument;

        *info = PClassInfo2 (classId, PClassInfo::kManyInstances, kVstAudioEffectClass, name.c_str(), 0,
                             "Instrument|Synth", "Tonefold Tests", "1.0.0", "VST 3.7");
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        // The factory knows a single class, and *obj is already null when another id is refused.
        if (! FUnknownPrivate::iidEqual (cid, classId))
            return kNoInterface;

        // The new synth holds one reference. A successful query adds a second, and the release
        // leaves exactly the caller's. If the interface is unknown, the query adds none, so the
        // release deletes the synth and the error is returned with *obj set to null.
        auto* synth = new TestSynth();
        auto result = synth->queryInterface (iid, obj);
        synth->release();
        return result;
    }

private:
    std::atomic<int32> refCount { 1 };
    std::string name;
    TUID classId {};
};
} // namespace

// Without C linkage the names would be mangled and a host could not look them up in the library.
extern "C"
{
SMTG_EXPORT_SYMBOL bool ModuleEntry (void*) { return true; }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }

SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto name = moduleStem();

    // Decided here and not in ModuleEntry, so such a copy still loads normally and ends the
    // process only when its factory is requested.
    if (name.find ("Crash") != std::string::npos)
        __builtin_trap();

    // pause returns whenever a signal has been handled, hence the endless loop. The thread sleeps
    // meanwhile, so a hanging copy uses no processor time.
    if (name.find ("Hang") != std::string::npos)
        for (;;)
            pause();

    // Each call makes a new factory whose first reference belongs to the caller.
    return new TestSynthFactory (name);
}
}
