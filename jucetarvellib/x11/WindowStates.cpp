#include "WindowStates.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

namespace
{

using GetWindowProperty = int (*)(::Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                  unsigned long*, unsigned char**);
using NextEvent = int (*)(::Display*, XEvent*);
using CheckWindowEvent = Bool (*)(::Display*, ::Window, long, XEvent*);
using CheckTypedWindowEvent = Bool (*)(::Display*, ::Window, int, XEvent*);
using DestroyWindow = int (*)(::Display*, ::Window);

std::atomic<bool> g_keep{false};
std::atomic<GetWindowProperty> g_getWindowProperty{nullptr};
std::atomic<NextEvent> g_nextEvent{nullptr};
std::atomic<CheckWindowEvent> g_checkWindowEvent{nullptr};
std::atomic<CheckTypedWindowEvent> g_checkTypedWindowEvent{nullptr};
std::atomic<DestroyWindow> g_destroyWindow{nullptr};

// An answer of the server kept: the property's whole reply to the same ask.
struct Kept
{
    ::Display* display = nullptr;
    ::Window window = 0;
    long length = 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    bool hadData = false;
    std::vector<unsigned char> data;
};

// The displays' WM_STATE atoms, and the answers kept since each display's last event. No call
// to Xlib is made under the mutex: a reader of events holds the display's lock as it forgets.
std::mutex g_mutex;
std::vector<std::pair<::Display*, Atom>> g_stateAtoms;
std::vector<Kept> g_kept;

// The display's WM_STATE, asked of the server once.
Atom StateAtom(::Display* display)
{
    {
        const std::lock_guard lock(g_mutex);
        for (const auto& [known, atom] : g_stateAtoms)
            if (known == display)
                return atom;
    }
    const Atom atom = XInternAtom(display, "WM_STATE", False);
    const std::lock_guard lock(g_mutex);
    g_stateAtoms.emplace_back(display, atom);
    return atom;
}

size_t DataBytes(int format, unsigned long items)
{
    // Xlib hands 32-bit items as longs and 16-bit ones as shorts.
    const size_t itemBytes = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    return static_cast<size_t>(items) * itemBytes;
}

void Forget(::Display* display)
{
    const std::lock_guard lock(g_mutex);
    std::erase_if(g_kept, [&](const Kept& kept) { return kept.display == display; });
}

int KeepingGetWindowProperty(::Display* display, ::Window window, Atom property, long offset, long length, Bool remove,
                             Atom type, Atom* actualType, int* actualFormat, unsigned long* items, unsigned long* after,
                             unsigned char** data)
{
    // JUCE names the state by the atom it found as it opened its display: None where no window
    // manager had made WM_STATE by then, for as long as the display stays open. No window has a
    // property None: the server answers each such ask with an error, which JUCE's handler drops,
    // and Xlib gives 1 and nothing found. Answered so here, without the round trip.
    if (property == None)
    {
        *actualType = None;
        *actualFormat = 0;
        *items = 0;
        *after = 0;
        *data = nullptr;
        return 1;
    }
    const GetWindowProperty ask = g_getWindowProperty.load();
    if (remove != False || offset != 0 || property != type)
        return ask(display, window, property, offset, length, remove, type, actualType, actualFormat, items, after,
                   data);
    if (property != StateAtom(display))
        return ask(display, window, property, offset, length, remove, type, actualType, actualFormat, items, after,
                   data);
    {
        const std::lock_guard lock(g_mutex);
        for (const Kept& kept : g_kept)
            if (kept.display == display && kept.window == window && kept.length == length)
            {
                // The caller frees the data with XFree, which is free; Xlib ends it with a zero.
                unsigned char* copy = nullptr;
                if (kept.hadData)
                {
                    copy = static_cast<unsigned char*>(std::malloc(kept.data.size() + 1));
                    if (copy == nullptr)
                        break;
                    std::memcpy(copy, kept.data.data(), kept.data.size());
                    copy[kept.data.size()] = 0;
                }
                *actualType = kept.type;
                *actualFormat = kept.format;
                *items = kept.items;
                *after = kept.after;
                *data = copy;
                return Success;
            }
    }
    const int result =
        ask(display, window, property, offset, length, remove, type, actualType, actualFormat, items, after, data);
    if (result == Success)
    {
        Kept kept{display, window, length, *actualType, *actualFormat, *items, *after, *data != nullptr, {}};
        if (*data != nullptr)
            kept.data.assign(*data, *data + DataBytes(*actualFormat, *items));
        const std::lock_guard lock(g_mutex);
        std::erase_if(g_kept, [&](const Kept& old) { return old.display == display && old.window == window; });
        g_kept.push_back(std::move(kept));
    }
    return result;
}

int ForgettingNextEvent(::Display* display, XEvent* event)
{
    const int result = g_nextEvent.load()(display, event);
    Forget(display);
    return result;
}

Bool ForgettingCheckWindowEvent(::Display* display, ::Window window, long mask, XEvent* event)
{
    const Bool taken = g_checkWindowEvent.load()(display, window, mask, event);
    if (taken != False)
        Forget(display);
    return taken;
}

Bool ForgettingCheckTypedWindowEvent(::Display* display, ::Window window, int type, XEvent* event)
{
    const Bool taken = g_checkTypedWindowEvent.load()(display, window, type, event);
    if (taken != False)
        Forget(display);
    return taken;
}

// A window's number can be given to a new window once it is destroyed.
int ForgettingDestroyWindow(::Display* display, ::Window window)
{
    Forget(display);
    return g_destroyWindow.load()(display, window);
}

template <typename Call>
void* Wrap(std::atomic<Call>& real, void* found, Call wrapper)
{
    real = reinterpret_cast<Call>(found);
    return reinterpret_cast<void*>(wrapper);
}

} // namespace

void KeepWindowStatesBetweenEvents()
{
    g_keep = true;
}

void* WindowStatesLookup(const char* name, void* found)
{
    if (found == nullptr || name == nullptr || !g_keep.load())
        return found;
    if (std::strcmp(name, "XGetWindowProperty") == 0)
        return Wrap(g_getWindowProperty, found, &KeepingGetWindowProperty);
    if (std::strcmp(name, "XNextEvent") == 0)
        return Wrap(g_nextEvent, found, &ForgettingNextEvent);
    if (std::strcmp(name, "XCheckWindowEvent") == 0)
        return Wrap(g_checkWindowEvent, found, &ForgettingCheckWindowEvent);
    if (std::strcmp(name, "XCheckTypedWindowEvent") == 0)
        return Wrap(g_checkTypedWindowEvent, found, &ForgettingCheckTypedWindowEvent);
    if (std::strcmp(name, "XDestroyWindow") == 0)
        return Wrap(g_destroyWindow, found, &ForgettingDestroyWindow);
    return found;
}

} // namespace Tarvel::JuceTarvelLib
