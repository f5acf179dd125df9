#include "InputMethod.h"

// JUCE loads Xlib at run time and calls it through a table of its own, declared in its module
// header when asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <langinfo.h>
#include <map>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Xlib's KeyPress, which JUCE's header takes away for its class of that name.
constexpr int kKeyPress = 2;

using NextEvent = int (*)(::Display*, XEvent*);
using LookupString = int (*)(XKeyEvent*, const char*, int, KeySym*, XComposeStatus*);
NextEvent g_previousNext = nullptr;
LookupString g_previousLookup = nullptr;

::Display* JuceDisplay()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}

bool IsJuceWindow(::Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (const auto* peer = juce::ComponentPeer::getPeer(i);
            peer != nullptr && reinterpret_cast<::Window>(peer->getNativeHandle()) == window)
            return true;
    return false;
}

} // namespace

class InputMethod::Impl : private juce::FocusChangeListener
{
public:
    Impl()
    {
        s_current = this;
        juce::Desktop::getInstance().addFocusChangeListener(this);
        auto* symbols = juce::X11Symbols::getInstance();
        if (symbols == nullptr)
            return;
        if (g_previousNext == nullptr && symbols->xNextEvent != nullptr)
        {
            g_previousNext = symbols->xNextEvent;
            symbols->xNextEvent = NextEventFiltered;
        }
        if (g_previousLookup == nullptr && symbols->xLookupString != nullptr)
        {
            g_previousLookup = symbols->xLookupString;
            symbols->xLookupString = LookupThroughContext;
        }
    }

    ~Impl() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        s_current = nullptr;
        ::Display* display = JuceDisplay();
        if (display == nullptr || display != m_display)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        for (const auto& [window, context] : m_contexts)
            XDestroyIC(context.handle);
        m_contexts.clear();
        if (m_method != nullptr)
            XCloseIM(m_method);
        if (m_fontSet != nullptr)
            XFreeFontSet(display, m_fontSet);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

private:
    struct Context
    {
        XIC handle = nullptr;
        // Over the spot: the method is told where the caret is, and where it was last told.
        bool atCaret = false;
        XPoint spot{};
        bool spotSent = false;
    };

    // Under JUCE's lock of the display (it holds it while it reads an event).
    static int NextEventFiltered(::Display* display, XEvent* event)
    {
        const int result = g_previousNext(display, event);
        if (s_current != nullptr && event != nullptr)
            s_current->Filter(display, *event);
        return result;
    }

    static int LookupThroughContext(XKeyEvent* event, const char* text, int size, KeySym* symbol,
                                    XComposeStatus* status)
    {
        // Shortcuts keep the plain lookup (and its translation of layouts).
        if (s_current == nullptr || event == nullptr || event->type != kKeyPress || text == nullptr || size < 2 ||
            (event->state & ControlMask) != 0)
            return g_previousLookup(event, text, size, symbol, status);
        const XIC context = s_current->ContextOf(event->window);
        if (context == nullptr)
            return g_previousLookup(event, text, size, symbol, status);
        return s_current->Lookup(context, *event, const_cast<char*>(text), size, symbol);
    }

    void Filter(::Display* display, XEvent& event)
    {
        if (display != JuceDisplay())
            return;
        // The window's first key, or a text field's focus before it (globalFocusChanged), opens
        // the method (Xlib reads its locale's Compose table then, some milliseconds), not the
        // window's first focus: a window shown and focused at the start draws its content
        // without that wait. The context made is focused at once.
        if (event.type == kKeyPress)
            if (m_contexts.find(event.xany.window) == m_contexts.end() && IsJuceWindow(event.xany.window))
                CreateContext(display, event.xany.window);
        if (const auto found = m_contexts.find(event.xany.window); found != m_contexts.end())
        {
            Context& context = found->second;
            // The caret as JUCE has it before the method sees the key (a key the method takes
            // leaves it where it is; a key JUCE has moved it with is followed by its release),
            // after a click or a turn of the wheel has moved or scrolled it, and again after
            // the window has moved: the method places its window from the spot it is told,
            // on the screen as the window is then.
            if (event.type == kKeyPress || event.type == KeyRelease || event.type == ButtonRelease ||
                event.type == FocusIn)
                TellCaret(event.xany.window, context, false);
            else if (event.type == ConfigureNotify)
                TellCaret(event.xany.window, context, true);
            if (event.type == FocusIn)
                XSetICFocus(context.handle);
            else if (event.type == FocusOut)
                XUnsetICFocus(context.handle);
            else if (event.type == DestroyNotify && event.xdestroywindow.window == event.xany.window)
            {
                XDestroyIC(context.handle);
                m_contexts.erase(found);
            }
        }
        // The method's own traffic and the keys it takes (a dead key, a Compose sequence's,
        // a key an input method server composes with) reach JUCE as an event of no window,
        // which it passes by. A key the method gives back comes as an event of its own.
        if (m_method != nullptr && XFilterEvent(&event, None) == True)
            event.xany.window = None;
    }

    // A text field that takes the focus gets its window's context before its first key: a
    // method server answers the first key of a new context late (it wakes its engine then), and
    // Xlib lets a key typed meanwhile pass by the method once the late answer has come.
    void globalFocusChanged(juce::Component* focused) override
    {
        auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
        ::Display* display = JuceDisplay();
        if (dynamic_cast<juce::TextInputTarget*>(focused) == nullptr || peer == nullptr || display == nullptr)
            return;
        const auto window = reinterpret_cast<::Window>(peer->getNativeHandle());
        if (m_contexts.find(window) != m_contexts.end() || !IsJuceWindow(window))
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        CreateContext(display, window);
    }

    XIC ContextOf(::Window window) const
    {
        const auto found = m_contexts.find(window);
        return found != m_contexts.end() ? found->second.handle : nullptr;
    }

    // The caret of the window's focused text field, in the window's pixels: its left side at
    // the foot of its line, where the method's candidates open below. False when the window
    // has no text field in focus.
    static bool CaretSpot(::Window window, XPoint& spot)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const auto* field = dynamic_cast<juce::TextInputTarget*>(focused);
        auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
        if (field == nullptr || peer == nullptr || reinterpret_cast<::Window>(peer->getNativeHandle()) != window)
            return false;
        const juce::Component& top = peer->getComponent();
        const juce::Rectangle<float> caret = top.getLocalArea(focused, field->getCaretRectangle().toFloat());
        // JUCE units to the window's pixels: the global scale, then the display's.
        const double scale = static_cast<double>(top.getDesktopScaleFactor()) * peer->getPlatformScaleFactor();
        const auto pixel = [scale](float value) {
            return static_cast<short>(juce::jlimit(-32768.0, 32767.0, std::round(value * scale)));
        };
        spot.x = pixel(caret.getX());
        spot.y = pixel(caret.getBottom());
        return true;
    }

    // Tells an over-the-spot context where the caret is, when it has moved (or always).
    static void TellCaret(::Window window, Context& context, bool always)
    {
        XPoint spot{};
        if (!context.atCaret || !CaretSpot(window, spot))
            return;
        if (!always && context.spotSent && spot.x == context.spot.x && spot.y == context.spot.y)
            return;
        XVaNestedList attributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
        if (attributes == nullptr)
            return;
        XSetICValues(context.handle, XNPreeditAttributes, attributes, nullptr);
        XFree(attributes);
        context.spot = spot;
        context.spotSent = true;
    }

    // The user's locale's method (XMODIFIERS names the server: "@im=ibus"), or Xlib's own
    // dead keys and Compose where no server answers; in a UTF-8 locale either way, so that
    // Compose reads the full table. Once per connection.
    bool OpenMethod(::Display* display)
    {
        if (m_display == display)
            return m_method != nullptr;
        m_display = display;
        m_method = nullptr;
        const std::string previous =
            std::setlocale(LC_CTYPE, nullptr) != nullptr ? std::setlocale(LC_CTYPE, nullptr) : "C";
        std::setlocale(LC_CTYPE, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 || XSupportsLocale() == False)
            std::setlocale(LC_CTYPE, "C.UTF-8");
        if (XSupportsLocale() == True)
        {
            for (const char* modifiers : {"", "@im=none"})
            {
                if (XSetLocaleModifiers(modifiers) == nullptr)
                    continue;
                m_method = XOpenIM(display, nullptr, nullptr, nullptr);
                if (m_method != nullptr)
                    break;
            }
        }
        if (m_method != nullptr)
            ChooseStyles(display);
        std::setlocale(LC_CTYPE, previous.c_str());
        if (m_method == nullptr)
            return false;
        // A server that goes away (an input method restarted) takes its contexts with it: the
        // windows fall back to the plain lookup.
        XIMCallback destroyed;
        destroyed.client_data = nullptr;
        destroyed.callback = [](XIM, XPointer, XPointer) {
            if (s_current != nullptr)
            {
                s_current->m_method = nullptr;
                s_current->m_contexts.clear();
            }
        };
        XSetIMValues(m_method, XNDestroyCallback, &destroyed, nullptr);
        if (m_style == 0)
        {
            XCloseIM(m_method);
            m_method = nullptr;
        }
        return m_method != nullptr;
    }

    // The text being composed and the method's state go in the method's own windows: JUCE's
    // text fields have no place for them. Over the spot where the method offers it: told where
    // the caret is, the method opens its window under it, as for GTK and Qt programs; otherwise
    // the method puts its window where it likes (fcitx: at the window's bottom left corner).
    // Xlib makes an over-the-spot context only with a font set, which the methods that compose
    // in a window of their own never draw with: any font of the server will do. In the locale
    // the method was opened in.
    void ChooseStyles(::Display* display)
    {
        m_style = 0;
        m_fallbackStyle = 0;
        XIMStyles* styles = nullptr;
        if (XGetIMValues(m_method, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr)
            return;
        const auto offered = [styles](XIMStyle style) {
            for (unsigned short i = 0; i < styles->count_styles; ++i)
                if (styles->supported_styles[i] == style)
                    return true;
            return false;
        };
        for (const XIMStyle wanted : {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone})
            if (m_fallbackStyle == 0 && offered(wanted))
                m_fallbackStyle = wanted;
        for (const XIMStyle wanted : {XIMPreeditPosition | XIMStatusNothing, XIMPreeditPosition | XIMStatusNone})
            if (m_style == 0 && offered(wanted))
                m_style = wanted;
        XFree(styles);
        if (m_style != 0 && m_fontSet == nullptr)
        {
            char** missing = nullptr;
            int missingCount = 0;
            char* fallbackText = nullptr;
            m_fontSet = XCreateFontSet(display, "-*-*-medium-r-normal--*-*-*-*-*-*-*-*,*", &missing, &missingCount,
                                       &fallbackText);
            if (missing != nullptr)
                XFreeStringList(missing);
        }
        if (m_style == 0 || m_fontSet == nullptr)
        {
            m_style = m_fallbackStyle;
            m_fallbackStyle = 0;
        }
    }

    void CreateContext(::Display* display, ::Window window)
    {
        if (!OpenMethod(display))
            return;
        Context created;
        if ((m_style & XIMPreeditPosition) != 0)
        {
            // A spot until the caret is known: the window's top left corner.
            XPoint spot{0, 0};
            XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, XNFontSet, m_fontSet, nullptr);
            if (preedit != nullptr)
            {
                created.handle = XCreateIC(m_method, XNInputStyle, m_style, XNClientWindow, window, XNFocusWindow,
                                           window, XNPreeditAttributes, preedit, nullptr);
                XFree(preedit);
            }
            created.atCaret = created.handle != nullptr;
        }
        if (const XIMStyle style = (m_style & XIMPreeditPosition) != 0 ? m_fallbackStyle : m_style;
            created.handle == nullptr && style != 0)
            created.handle =
                XCreateIC(m_method, XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window, nullptr);
        if (created.handle == nullptr)
            return;
        const XIC context = created.handle;
        // The events the method wants to see besides JUCE's.
        unsigned long wanted = 0;
        XWindowAttributes attributes{};
        if (XGetICValues(context, XNFilterEvents, &wanted, nullptr) == nullptr &&
            XGetWindowAttributes(display, window, &attributes) != 0 &&
            (attributes.your_event_mask & static_cast<long>(wanted)) != static_cast<long>(wanted))
            XSelectInput(display, window, attributes.your_event_mask | static_cast<long>(wanted));
        m_contexts[window] = created;
        TellCaret(window, m_contexts[window], true);
        XSetICFocus(context);
    }

    int Lookup(XIC context, XKeyEvent& event, char* text, int size, KeySym* symbol)
    {
        KeySym found = NoSymbol;
        Status status = 0;
        std::vector<char> buffer(64);
        int length =
            Xutf8LookupString(context, &event, buffer.data(), static_cast<int>(buffer.size()) - 1, &found, &status);
        if (status == XBufferOverflow)
        {
            buffer.resize(static_cast<size_t>(length) + 1);
            length = Xutf8LookupString(context, &event, buffer.data(), length, &found, &status);
        }
        if (symbol != nullptr)
            *symbol = (status == XLookupKeySym || status == XLookupBoth) ? found : NoSymbol;
        if (status != XLookupChars && status != XLookupBoth)
            length = 0;
        const juce::String typed = juce::String::fromUTF8(buffer.data(), std::max(length, 0));
        // JUCE takes one character from a key: a word an input method commits goes to the
        // focused text field as a whole.
        if (typed.length() > 1)
            if (auto* target = dynamic_cast<juce::TextInputTarget*>(juce::Component::getCurrentlyFocusedComponent()))
            {
                target->insertTextAtCaret(typed);
                if (symbol != nullptr)
                    *symbol = NoSymbol;
                text[0] = 0;
                return 0;
            }
        const int copied = std::min(length, size - 1);
        std::memcpy(text, buffer.data(), static_cast<size_t>(std::max(copied, 0)));
        text[std::max(copied, 0)] = 0;
        return std::max(copied, 0);
    }

    static inline Impl* s_current = nullptr;
    ::Display* m_display = nullptr;
    XIM m_method = nullptr;
    XIMStyle m_style = 0;
    // The style of a context that cannot be made over the spot; 0 when there is no other.
    XIMStyle m_fallbackStyle = 0;
    XFontSet m_fontSet = nullptr;
    std::map<::Window, Context> m_contexts;
};

InputMethod::InputMethod()
    : m_impl(std::make_unique<Impl>()){JUCE_ASSERT_MESSAGE_THREAD}

    InputMethod::~InputMethod() = default;

} // namespace Tarvel::JuceTarvelLib
