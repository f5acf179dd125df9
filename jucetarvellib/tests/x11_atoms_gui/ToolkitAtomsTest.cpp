// A window's making asks the X server for no atom it could have known: in a process of its own,
// whose first window this is.
// GoogleTest before Xlib, whose macros (Bool) would rename its own names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "MessagePump.h"
#include "ProgramXServer.h"
#include "ProgramSession.h"
#include "ToolkitAtoms.h"
#include "WindowMapState.h"
#include "WindowStates.h"

namespace
{

struct Asked
{
    std::string name;
    bool onlyIfExists = false;
    Atom answer = None;
};

// The tests share a process, whose first test opens JUCE's display and binds its Xlib calls: the
// windows' states are kept from the start, as the programs keep them.
[[maybe_unused]] const bool g_keepingStates = (Tarvel::JuceTarvelLib::KeepWindowStatesBetweenEvents(), true);

using InternAtom = Atom (*)(::Display*, const char*, Bool);
InternAtom g_juceInternAtom = nullptr;
std::vector<Asked> g_askedOfServer;

// JUCE's asks, with those that went to the server (a request was sent for them) kept.
Atom InternAtomSeen(::Display* display, const char* name, Bool onlyIfExists)
{
    const unsigned long before = NextRequest(display);
    const Atom answer = g_juceInternAtom(display, name, onlyIfExists);
    if (NextRequest(display) != before)
        g_askedOfServer.push_back({name, onlyIfExists == True, answer});
    return answer;
}

} // namespace

// Making, showing and placing a window as the programs do, under a window manager (whose names
// the server then has), the display opened asking the atoms together: the only names still asked
// of the server are those it does not have (answered None), which JUCE asks only if they exist.
TEST(ToolkitAtoms, AWindowsMakingAsksTheServerOnlyForNamesItDoesNotHave)
{
    const std::filesystem::path folder = ProgramSupport::MakePrivateFolder("qc-toolkit-atoms");
    ASSERT_FALSE(folder.empty());
    auto manager = ProgramSupport::StartWindowManager((folder / "openbox.log").string());
    ASSERT_NE(manager, nullptr) << "openbox does not manage the display";
    ASSERT_EQ(juce::XWindowSystem::getInstanceWithoutCreating(), nullptr) << "the display was opened before";
    Tarvel::JuceTarvelLib::AskToolkitAtomsTogether();
    juce::Desktop::getInstance(); // opens the display
    ASSERT_NE(juce::XWindowSystem::getInstance()->getDisplay(), nullptr) << "no X display";
    auto* symbols = juce::X11Symbols::getInstance();
    g_juceInternAtom = symbols->xInternAtom;
    symbols->xInternAtom = InternAtomSeen;
    {
        juce::DocumentWindow window("Atoms", juce::Colours::black,
                                    juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
        window.setUsingNativeTitleBar(true);
        window.setResizable(false, false);
        window.centreWithSize(320, 200);
        window.addToDesktop();
        window.setVisible(true);
        EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return TestSupport::ViewableOnTheServer(window); },
                                                   std::chrono::seconds(90)))
            << "the window did not map";
        window.removeFromDesktop();
    }
    symbols->xInternAtom = g_juceInternAtom;
    manager.reset();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    for (const Asked& asked : g_askedOfServer)
        EXPECT_EQ(asked.answer, static_cast<Atom>(None))
            << asked.name << " (" << (asked.onlyIfExists ? "if it exists" : "created")
            << ") was asked of the server though it was there";
}

// JUCE looks its Xlib calls up with dlsym as its desktop is made, and opens its display through
// what it found: the display so opened already holds the atoms JUCE asks as it opens one, so
// that none of them is a round trip of its own.
TEST(ToolkitAtoms, TheDisplayTheToolkitOpensHoldsTheAtomsOfItsOpening)
{
    Tarvel::JuceTarvelLib::AskToolkitAtomsTogether();
    void* xlib = dlopen("libX11.so.6", RTLD_LOCAL | RTLD_NOW);
    ASSERT_NE(xlib, nullptr);
    const auto open = reinterpret_cast<::Display* (*)(const char*)>(dlsym(xlib, "XOpenDisplay"));
    ASSERT_NE(open, nullptr);
    ::Display* display = open(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    for (const char* name : {"_NET_WM_PID", "XdndAware", "CLIPBOARD", "TARGETS", "_XSETTINGS_S0"})
    {
        const unsigned long before = NextRequest(display);
        EXPECT_NE(XInternAtom(display, name, False), static_cast<Atom>(None)) << name;
        EXPECT_EQ(NextRequest(display), before) << name << " was asked of the server on its own";
    }
    XCloseDisplay(display);
    dlclose(xlib);
}

// A window's state (minimised or not) is asked of the server once between two events JUCE
// takes: a hundred asks in a row, as a page of many rows makes them, are one request. The
// window manager's change of the state comes as an event, after which the new state is read.
TEST(WindowStates, AWindowsStateIsAskedOnceBetweenEventsAndFollowsItsMinimising)
{
    const std::filesystem::path folder = ProgramSupport::MakePrivateFolder("qc-window-states");
    ASSERT_FALSE(folder.empty());
    auto manager = ProgramSupport::StartWindowManager((folder / "openbox.log").string());
    ASSERT_NE(manager, nullptr) << "openbox does not manage the display";
    juce::Desktop::getInstance(); // opens the display, if an earlier test did not
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE(display, nullptr) << "no X display";
    {
        juce::DocumentWindow window("States", juce::Colours::black,
                                    juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
        window.setUsingNativeTitleBar(true);
        window.centreWithSize(320, 200);
        window.addToDesktop();
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::PumpMessagesUntil(
            [&] {
                return TestSupport::ViewableOnTheServer(window) && !window.getPeer()->isMinimised() &&
                       window.isShowing();
            },
            std::chrono::seconds(90)))
            << "the window did not map";
        unsigned long requests = 0;
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            const unsigned long before = NextRequest(display);
            for (int ask = 0; ask < 100; ++ask)
                EXPECT_TRUE(window.isShowing());
            requests = NextRequest(display) - before;
        }
        EXPECT_LE(requests, 1u) << "asked " << requests << " times";
        // The window manager's change of the state, made from a connection of its own.
        ::Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        const auto setState = [&](long state) {
            const long value[2] = {state, None};
            const Atom atom = XInternAtom(other, "WM_STATE", False);
            XChangeProperty(other, reinterpret_cast<::Window>(window.getPeer()->getNativeHandle()), atom, atom, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(value), 2);
            XSync(other, False);
        };
        setState(IconicState);
        EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return window.isMinimised() && !window.isShowing(); },
                                                   std::chrono::seconds(30)))
            << "the minimised window is still said to be shown";
        setState(NormalState);
        EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !window.isMinimised() && window.isShowing(); },
                                                   std::chrono::seconds(30)))
            << "the window shown again is still said to be minimised";
        XCloseDisplay(other);
        window.removeFromDesktop();
    }
    manager.reset();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// Where no window manager had made WM_STATE before JUCE opened its display, JUCE asks for the
// state by the atom None for as long as the display is open: the server can only answer each
// such ask with an error. It is answered as Xlib answers that error (1, nothing found), with no
// request sent.
TEST(WindowStates, AStateAskedByTheAtomNoneIsAnsweredWithoutTheServer)
{
    void* xlib = dlopen("libX11.so.6", RTLD_LOCAL | RTLD_NOW);
    ASSERT_NE(xlib, nullptr);
    // What JUCE binds: the look-up goes through the programs' wrapped dlsym.
    using GetWindowProperty = int (*)(::Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
    const auto get = reinterpret_cast<GetWindowProperty>(dlsym(xlib, "XGetWindowProperty"));
    ASSERT_NE(get, nullptr);
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 30, 0, 0, 0);
    XSync(display, False);
    const unsigned long before = NextRequest(display);
    for (int ask = 0; ask < 10; ++ask)
    {
        Atom type = XA_CARDINAL;
        int format = 32;
        unsigned long items = 7, after = 7;
        unsigned char* data = reinterpret_cast<unsigned char*>(&type);
        EXPECT_EQ(get(display, window, None, 0, 64, False, None, &type, &format, &items, &after, &data), 1);
        EXPECT_EQ(type, static_cast<Atom>(None));
        EXPECT_EQ(format, 0);
        EXPECT_EQ(items, 0u);
        EXPECT_EQ(after, 0u);
        EXPECT_EQ(data, nullptr);
    }
    EXPECT_EQ(NextRequest(display), before) << "asked of the server";
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    dlclose(xlib);
}
