// The calls a tutorial step makes before it shows: each goes through the ordinary named signal
// and slot layer, one signal per slot signature, connected to the destination slot for one
// emission only.
#include "TutorialAction.h"

#include "CLog.h"
#include "DecimalText.h"
#include "language/description/SShared.h"

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace Tarvel::JuceTarvelLib
{
using namespace DeclarativeUI;

namespace
{

// Put before the signature word to form the full signal name, as in "__Internal_PreActionint_int".
constexpr const char* kPrefix = "__Internal_PreAction";

template <typename Sig>
using Signal = boost::signals2::signal<Sig>;

// Declared without a body, so that using a signature that has no word below fails to compile.
template <typename Sig>
struct PreSignalWord;
#define TUTO_PRESIGNAL_WORD(sig, word)                                                                                 \
    template <>                                                                                                        \
    struct PreSignalWord<sig>                                                                                          \
    {                                                                                                                  \
        static constexpr const char* value = word;                                                                     \
    };
// The words must stay distinct, because RegisterSignalImpl finds the signature by comparing whole
// names. A new signature needs a word here, an entry in the PreSignals tuple and a case in
// SendPreSignal.
TUTO_PRESIGNAL_WORD(void(), "void")
TUTO_PRESIGNAL_WORD(void(int), "int")
TUTO_PRESIGNAL_WORD(void(int, int), "int_int")
TUTO_PRESIGNAL_WORD(void(int, float), "int_float")
TUTO_PRESIGNAL_WORD(void(const std::string&), "string")
TUTO_PRESIGNAL_WORD(void(const std::string&, const std::string&), "string_string")
TUTO_PRESIGNAL_WORD(void(const std::string&, int), "string_int")
TUTO_PRESIGNAL_WORD(void(const std::string&, int, int), "string_int_int")
TUTO_PRESIGNAL_WORD(void(double), "double")
TUTO_PRESIGNAL_WORD(void(double, double), "double_double")
TUTO_PRESIGNAL_WORD(void(double, int), "double_int")
#undef TUTO_PRESIGNAL_WORD

template <typename Sig>
std::string PreSignalName()
{
    return std::string(kPrefix) + PreSignalWord<Sig>::value;
}

// A decimal floating-point number at the start of the text (blanks skipped), with the runtime's
// error texts of the conversion named by kind ("stod", "stof").
double LeadingFloating(const std::string& text, const char* kind)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // first: for " +1.5" the start moves from 1 to 2 and 1.5 is read.
    size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start != std::string::npos && text[start] == '+')
        ++start;
    double value = 0.0;
    // Text that is empty or all blanks gives an empty range at its end, which from_chars reports
    // as invalid_argument.
    const char* begin = start == std::string::npos ? text.data() + text.size() : text.data() + start;
    // Reading stops at the first character that can't belong to the number and the rest is
    // ignored, so "2.5x" gives 2.5. Unlike the runtime's own conversions, the result doesn't
    // depend on the locale.
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::invalid_argument)
        throw std::invalid_argument(std::string("invalid ") + kind + " argument");
    // The value is read as a double, so the narrower float range needs its own check: "1e39"
    // passes for "stod" but is out of range for "stof".
    if (error == std::errc::result_out_of_range ||
        (std::string_view(kind) == "stof" && std::abs(value) > std::numeric_limits<float>::max()))
        throw std::out_of_range(std::string(kind) + " argument out of range");
    return value;
}

void LogError(const std::string& text)
{
    TLOG("gui", CLog::Error, "Tutorials - [SendPreSignal] " << text);
}

} // namespace

// Owns one signal per signature. An entry stays null until RegisterSignalImpl is asked for its
// name.
struct TutorialAction::PreSignals
{
    std::tuple<std::unique_ptr<Signal<void()>>, std::unique_ptr<Signal<void(int)>>,
               std::unique_ptr<Signal<void(int, int)>>, std::unique_ptr<Signal<void(int, float)>>,
               std::unique_ptr<Signal<void(const std::string&)>>,
               std::unique_ptr<Signal<void(const std::string&, const std::string&)>>,
               std::unique_ptr<Signal<void(const std::string&, int)>>,
               std::unique_ptr<Signal<void(const std::string&, int, int)>>, std::unique_ptr<Signal<void(double)>>,
               std::unique_ptr<Signal<void(double, double)>>, std::unique_ptr<Signal<void(double, int)>>>
        signals;

    // Finds the entry by type, which compiles only while each signature occurs once in the tuple.
    template <typename Sig>
    std::unique_ptr<Signal<Sig>>& Get()
    {
        return std::get<std::unique_ptr<Signal<Sig>>>(signals);
    }
};

TutorialAction::TutorialAction()
    : ISmartComponentListener("Tutorial")
    , IViewControlled(nullptr, std::vector<int32_t>{}, nullptr)
    , title("Tutorial")
    , m_preSignals(std::make_unique<PreSignals>())
{
    RegisterSignalsAndSlots();
}

// The build context may be null, in which case no parameter controller generator is passed on. The
// first of the ids has to be the action's own parameter, since UpdateViewFromModel reacts to index
// 0.
TutorialAction::TutorialAction(const std::string& actionTitle, const std::string& listTitleText,
                               IPresetManager* manager, const std::vector<int32_t>& ids,
                               const std::vector<Tutorial>& tutos, SShared* buildContext, const std::string& folder,
                               bool categories, const std::string& newsName)
    : ISmartComponentListener(actionTitle)
    , IViewControlled(buildContext != nullptr ? buildContext->parameterControllerGenerator : nullptr, ids, nullptr)
    , context(buildContext)
    , presetManager(manager)
    , tutorials(tutos)
    , hasCategories(categories)
    , newsTutoName(newsName)
    , paramIds(ids)
    , tutosFolder(folder)
    , listTitle(listTitleText)
    , title(actionTitle)
    , m_preSignals(std::make_unique<PreSignals>())
{
    RegisterSignalsAndSlots();
}

// The signals go before the Signals base that lists them; their destruction ends their
// connections.
TutorialAction::~TutorialAction() = default;

// Walks the tuple, makes the signal whose composed name equals the one asked for and registers it.
// Returns false, with nothing made, when the name isn't that of a pre-signal.
bool TutorialAction::RegisterSignalImpl(const std::string& name)
{
    bool registered = false;
    std::apply(
        [&](auto&... slots) {
            // The signature is taken back from the entry's own type, so the tuple alone decides
            // which names can be registered here.
            const auto tryOne = [&](auto& signal) {
                using SignalType = typename std::decay_t<decltype(signal)>::element_type;
                using Sig = typename SignalType::signature_type;
                if (registered || name != PreSignalName<Sig>())
                    return;
                // The signal has to exist before it is registered, because RegisterSignal is given
                // its bare pointer while the tuple keeps the ownership.
                signal = std::make_unique<SignalType>();
                RegisterSignal(name, signal.get());
                registered = true;
            };
            (tryOne(slots), ...);
        },
        m_preSignals->signals);
    return registered;
}

namespace
{

// Connects the pre-signal of the signature to the slot, emits it once and disconnects again
// (also when the slot throws). False when the connection is refused.
template <typename Sig, typename Owner, typename... Args>
bool EmitOnce(Owner& action, std::unique_ptr<Signal<Sig>>& signal, Slots& destination, const std::string& slot,
              Args&&... args)
{
    // Must be declared before the guard below, which keeps a reference to it: locals are destroyed
    // in reverse order, so the name is still there when the guard disconnects.
    const std::string name = PreSignalName<Sig>();
    SignalConnector connector(&action, &destination);
    if (!connector.ConnectSignalToSlot(name, slot))
    {
        LogError("Couldn't connect signal " + name);
        return false;
    }
    // Disconnects in its destructor, and so on both a normal return and an exception. A connection
    // left behind would make the next emission of this signature reach this slot as well.
    struct Disconnect
    {
        SignalConnector& connector;
        const std::string& name;
        const std::string& slot;
        ~Disconnect() { connector.Disconnect(name, slot); }
    } disconnect{connector, name, slot};
    // The reference leads into the tuple and is tested only after connecting, so a signal made
    // while the connection was set up is seen here.
    if (signal)
        (*signal)(std::forward<Args>(args)...);
    return true;
}

} // namespace

// The type of the destination slot, not the text of the value, decides how the value is split and
// converted. False makes ExecuteAction stop at this call.
bool TutorialAction::SendPreSignal(const TutorialPreSignal& preSignal)
{
    try
    {
        if (context == nullptr)
            throw std::runtime_error("no build context");
        Slots* destination = context->GetSlotDestination(preSignal.dest);
        std::vector<std::string> parts;
        // Splits at "|" and drops empty parts, so "3||4" gives "3" and "4". Without a further "|"
        // the end is the text's size, and the start then moves past it and ends the loop; an empty
        // value gives no parts.
        for (size_t start = 0; start <= preSignal.value.size();)
        {
            const size_t end = std::min(preSignal.value.find('|', start), preSignal.value.size());
            if (end > start)
                parts.push_back(preSignal.value.substr(start, end - start));
            start = end + 1;
        }
        SignalSlotEntry entry;
        if (!destination->GetSlot(preSignal.slot, entry))
        {
            LogError("slot doesn't exist : " + preSignal.slot);
            return false;
        }
        // The converters below index the parts without a check of their own. Each case therefore
        // tests the number of parts first, and && keeps the arguments from being evaluated when it
        // is wrong.
        const auto count = [&](size_t wanted) { return parts.size() == wanted; };
        const auto integer = [&](size_t i) { return DecimalToInt32(parts[i]); };
        const auto floating = [&](size_t i) { return LeadingFloating(parts[i], "stod"); };
        auto& s = *m_preSignals;
        Slots& to = *destination;
        const std::string& slot = preSignal.slot;
        bool sent = false;
        switch (entry.type)
        {
        case e_void_void:
            sent = EmitOnce(*this, s.Get<void()>(), to, slot);
            break;
        // Only the first part is used and further ones are ignored: "5|6" sends 5. The single
        // double below works the same way.
        case e_void_int:
            sent = !parts.empty() && EmitOnce(*this, s.Get<void(int)>(), to, slot, integer(0));
            break;
        case e_void_int_int:
            sent = count(2) && EmitOnce(*this, s.Get<void(int, int)>(), to, slot, integer(0), integer(1));
            break;
        // "7|0.25" sends 7 and 0.25. The "stof" kind makes the range check run before the cast to
        // float.
        case e_void_int_float:
            sent = count(2) && EmitOnce(*this, s.Get<void(int, float)>(), to, slot, integer(0),
                                        static_cast<float>(LeadingFloating(parts[1], "stof")));
            break;
        // The value goes out whole, not as parts, so "a|b" arrives with its bar and an empty value
        // is sent as an empty string.
        case e_void_string:
            sent = EmitOnce(*this, s.Get<void(const std::string&)>(), to, slot, preSignal.value);
            break;
        case e_void_string_string:
            sent = count(2) &&
                   EmitOnce(*this, s.Get<void(const std::string&, const std::string&)>(), to, slot, parts[0], parts[1]);
            break;
        case e_void_string_int:
            sent = count(2) && EmitOnce(*this, s.Get<void(const std::string&, int)>(), to, slot, parts[0], integer(1));
            break;
        // Exactly three parts are needed, such as "name|1|2"; with two or four nothing is sent.
        case e_void_string_int_int:
            sent = count(3) && EmitOnce(*this, s.Get<void(const std::string&, int, int)>(), to, slot, parts[0],
                                        integer(1), integer(2));
            break;
        case e_void_double:
            sent = !parts.empty() && EmitOnce(*this, s.Get<void(double)>(), to, slot, floating(0));
            break;
        case e_void_double_double:
            sent = count(2) && EmitOnce(*this, s.Get<void(double, double)>(), to, slot, floating(0), floating(1));
            break;
        case e_void_double_int:
            sent = count(2) && EmitOnce(*this, s.Get<void(double, int)>(), to, slot, floating(0), integer(1));
            break;
        // Counted as success, because false would end the step in ExecuteAction.
        case e_void_int_int_int:
        case e_void_string_double:
            return true; // a step never sends these
        }
        // Reached with false for a wrong number of parts and for a refused connection; the latter
        // has already been logged by EmitOnce.
        if (!sent)
        {
            LogError(entry.type == e_void_void ? "Couldn't send signal to : " + preSignal.dest
                                               : "Couldn't send signal to" + preSignal.dest);
            return false;
        }
    }
    catch (const std::exception& e)
    {
        LogError(std::string("Slot destination doesn't exist ") + e.what());
        return false;
    }
    return true;
}

} // namespace Tarvel::JuceTarvelLib
