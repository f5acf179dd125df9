/*
 * Turns one incoming call into calls on target slots, in a way chosen by a mode string. Create
 * reads the mode and the targets, then GenerateSlots checks the declaration for that mode,
 * connects typed signals to the targets and registers the input slots; the dispatcher's own input
 * is connected last. At run time an input slot sends to one target or to all, and both Send and
 * SendAll are mute while m_enabled is false. Logic inputs, reindex table and last value are kept
 * between calls as members.
 */
#include "core/actions/dispatch/SignalDispatcher.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// Lets signals of different signatures be owned through one pointer type. The virtual destructor
// is needed for deletion through it and for the dynamic_cast in SendAll.
struct DispatcherSignal
{
    virtual ~DispatcherSignal() = default;
};

namespace
{

// Sig has to be the same in a mode's ConnectChildren and in its Send calls, because Send casts to
// this type without a check.
template <typename Sig>
struct TypedDispatcherSignal : DispatcherSignal
{
    boost::signals2::signal<Sig> signal;
};

// The never-evaluated mark of the last logic result.
constexpr int32_t kNeverEvaluated = std::numeric_limits<int32_t>::min();

bool IsOneOf(const std::string& mode, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (mode == name)
            return true;
    return false;
}

// Items of "arguments": split at every comma, blanks and empty items kept, one leading comma
// dropped; an empty text is one empty item.
std::vector<std::string> SplitArguments(std::string text)
{
    // Examples: ",3,_,5" gives "3", "_" and "5", while "3,,5" keeps an empty item in the middle
    // and "1," one at the end.
    if (!text.empty() && text.front() == ',')
        text.erase(0, 1);
    std::vector<std::string> items;
    size_t begin = 0;
    while (true)
    {
        const size_t comma = text.find(',', begin);
        items.push_back(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    return items;
}

// Removes a parameter list at the end: "SignalAllInt(int)" becomes "SignalAllInt". Text that does
// not end in a closing bracket is returned whole.
std::string ModeOf(const std::string& slotTransfered)
{
    if (!slotTransfered.empty() && slotTransfered.back() == ')')
        return slotTransfered.substr(0, slotTransfered.find('('));
    return slotTransfered;
}

} // namespace

// These members are defined here because destroying the signal a target owns needs the complete
// DispatcherSignal.
DispatcherTarget::DispatcherTarget() = default;
DispatcherTarget::DispatcherTarget(Slots* t, std::string ti, std::string s)
    : target(t)
    , title(std::move(ti))
    , slot(std::move(s))
{
}
DispatcherTarget::~DispatcherTarget() = default;
DispatcherTarget::DispatcherTarget(DispatcherTarget&&) noexcept = default;
DispatcherTarget& DispatcherTarget::operator=(DispatcherTarget&&) noexcept = default;

SignalDispatcher::SignalDispatcher(const std::string& name, const std::string& mode, int32_t generatedCount,
                                   std::vector<std::string> arguments)
    : ISmartComponentListener(name)
    , m_mode(mode)
    , m_generatedCount(generatedCount)
    , m_arguments(std::move(arguments))
{
    // Present in every mode; 0 and negative values disable. Disabling mutes only the sending:
    // input slots still store last values and logic results. After enabling, "Reemit" therefore
    // sends the newest value received meanwhile, while a logic result reached meanwhile counts as
    // already sent.
    RegisterSlot<void(int)>("Enable", std::function<void(int)>([this](int v) { m_enabled = v > 0; }));
}

SignalDispatcher::~SignalDispatcher() = default;

SignalDispatcher* SignalDispatcher::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const std::string slotTransfered = context.GetRequiredStringAttribute("slot_transfered", &node, style, {});
    // The mode is the bare name; the full text is kept for connecting the input signal further
    // down.
    const std::string mode = ModeOf(slotTransfered);
    int32_t generated = 0;
    // Without the attribute the count is 0, which the logic modes reject and the Drop modes
    // require.
    if (FindAttribute(node, "nb-generated-slots") != nullptr)
        generated = TruncateToInt32(GetDoubleAttribute("nb-generated-slots", &node, nullptr, 0.0,
                                                       context.doubleConstants, std::numeric_limits<double>::max()));
    std::vector<std::string> arguments;
    if (const rapidxml::xml_attribute<>* list = FindAttribute(node, "arguments"))
        arguments = SplitArguments(std::string(ValueOf(*list)));
    const std::string name = context.ExpandConstants(title);

    auto dispatcher = std::make_unique<SignalDispatcher>(name, mode, generated, std::move(arguments));
    dispatcher->m_alwaysEvaluateAndSignal =
        GetBoolAttributeOrDefault("always-evaluate-and-signal", &node, style, false, context.doubleConstants);

    UIBuilderUtils::ForEachChildNode(&node, context, [&](const rapidxml::xml_node<>& child) {
        if (NameOf(child) != "target")
            THROW_TARVEL_EXCEPTION("[SIGNAL DISPATCHER] Unknown node " + std::string(NameOf(child)));
        const rapidxml::xml_attribute<>* titleAttribute = FindAttribute(child, "title");
        // An empty target keeps an index occupied without receiving anything: with targets A,
        // empty, B, index 1 is swallowed without a log entry and index 2 still reaches B.
        if (titleAttribute == nullptr)
        {
            if (child.first_attribute() != nullptr)
                THROW_TARVEL_EXCEPTION("SignalDispatcher : a child with no title can't have any attributes");
            dispatcher->m_targets.emplace_back();
            return;
        }
        const std::string targetTitle = context.ExpandConstants(std::string(ValueOf(*titleAttribute)));
        Slots* slots = nullptr;
        // Components are looked up before actions, so a component hides an action of the same
        // title. An action may lack slots, hence the dynamic_cast further down.
        if (const auto component = context.components.find(targetTitle);
            component != context.components.end() && component->second != nullptr)
            slots = component->second;
        else if (const auto action = context.actions.find(targetTitle);
                 action != context.actions.end() && action->second != nullptr)
        {
            slots = dynamic_cast<Slots*>(action->second);
            if (slots == nullptr)
                THROW_TARVEL_EXCEPTION("The SignalDispatcher target component \"" + targetTitle + "\" has no slots.");
        }
        else
            THROW_TARVEL_EXCEPTION("The SignalDispatcher target component \"" + targetTitle + "\" has not been found.");
        std::string slot = context.GetRequiredStringAttribute("slot", &child, nullptr, {});
        dispatcher->m_targets.emplace_back(slots, targetTitle, std::move(slot));
    });

    // Needs the complete target list, which it counts and connects, and must run before the input
    // is connected, as it registers the slot that the input refers to.
    dispatcher->GenerateSlots();

    std::string signal, source;
    if (Signals* input = context.GetConnectorSource(node, signal, source))
        SignalConnector(input, dispatcher.get()).ConnectSignalToSlot(signal, slotTransfered);
    return dispatcher.release();
}

// ---- Checks ------------------------------------------------------------------------------------

void SignalDispatcher::CheckNoArguments() const
{
    // An "arguments" attribute that is present but empty also fails here, since SplitArguments
    // turns it into one empty item.
    if (!m_arguments.empty())
        THROW_TARVEL_EXCEPTION("SignalDispatcher " + GetListenerName() + ": \"arguments\" are useless for slot " +
                               m_mode);
}

void SignalDispatcher::CheckAtMostOneTarget() const
{
    // No target at all passes, so the modes using this check must cope with an empty list.
    if (m_targets.size() > 1)
        THROW_TARVEL_EXCEPTION("The SignalDispatcher " + GetListenerName() +
                               " cannot have more than one child for slot " + m_mode);
}

void SignalDispatcher::CheckExactlyOneTarget() const
{
    if (m_targets.size() != 1)
        THROW_TARVEL_EXCEPTION("The SignalDispatcher " + GetListenerName() + " must have exactly one child for slot " +
                               m_mode);
}

void SignalDispatcher::CheckNoGeneratedSlots() const
{
    if (m_generatedCount != 0)
        THROW_TARVEL_EXCEPTION("SignalDispatcher " + GetListenerName() + ": slot " + m_mode +
                               " doesn't use 'nb-generated-slots' attribute.");
}

void SignalDispatcher::CheckReindexArguments()
{
    if (m_arguments.empty())
        THROW_TARVEL_EXCEPTION("SignalDispatcher " + GetListenerName() +
                               ": must have an \"arguments\" attribute for slot " + m_mode);
    // Builds the lookup table from index to value: "4,_,7" becomes 4, -1, 7, where -1 marks an
    // index that is to be swallowed.
    m_reindexValues.clear();
    for (const std::string& item : m_arguments)
    {
        // Signs and blanks are not digits, so a number from the text can never be mistaken for the
        // -1 mark. An empty item is rejected as well.
        const bool digits = !item.empty() && item.find_first_not_of("0123456789") == std::string::npos;
        if (!digits && item != "_")
            THROW_TARVEL_EXCEPTION("SignalDispatcher " + GetListenerName() + ": bad argument \"" + item + "\"  for " +
                                   m_mode + ". Expected integer or \"_\".");
        int64_t value = -1;
        if (digits)
        {
            // A table entry beyond the int range stays at its largest value.
            value = 0;
            // Capping at every digit keeps value * 10 within int64_t however long the text is.
            for (const char c : item)
                value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
        }
        m_reindexValues.push_back(value);
    }
}

// ---- Connection and sending --------------------------------------------------------------------

template <typename Sig>
void SignalDispatcher::ConnectChildren(bool shared)
{
    // Numbers the signal names "__1", "__2" and so on; empty targets use up no number.
    int counter = 1;
    bool failed = false;
    // Earlier signals are put aside, not destroyed, because RegisterSignal was given their
    // addresses.
    if (m_sharedSignal != nullptr)
        m_retiredSignals.push_back(std::move(m_sharedSignal));
    TypedDispatcherSignal<Sig>* all = nullptr;
    if (shared)
    {
        // In shared mode every name registered below leads to this one signal, so a single
        // emission reaches all connected targets.
        auto signal = std::make_unique<TypedDispatcherSignal<Sig>>();
        all = signal.get();
        m_sharedSignal = std::move(signal);
    }
    for (DispatcherTarget& target : m_targets)
    {
        if (target.target == nullptr)
            continue;
        if (target.signal != nullptr)
            m_retiredSignals.push_back(std::move(target.signal));
        // With a shared signal, the target's own one only marks it as connected.
        auto signal = std::make_unique<TypedDispatcherSignal<Sig>>();
        const std::string name = "__" + std::to_string(counter++);
        // Must come before the connection, which finds the signal by this name.
        RegisterSignal(name, all != nullptr ? &all->signal : &signal->signal);
        target.signal = std::move(signal);
        if (!SignalConnector(this, target.target).ConnectSignalToSlot(name, target.slot))
        {
            // Leaves the target without a signal, which Send takes as not connected. The loop goes
            // on so that every failing target is logged before the exception.
            m_retiredSignals.push_back(std::move(target.signal));
            CLog::Log("gui", CLog::Error,
                      "SignalDispatcher " + GetListenerName() + ": Can't connect " + m_mode + " to slot " +
                          target.slot + " of component " + target.title);
            failed = true;
        }
    }
    if (failed)
        THROW_TARVEL_EXCEPTION("SignalDispatcher " + GetListenerName() + ": failed to connect to children slots.");
}

template <typename Sig, typename... Args>
void SignalDispatcher::Send(DispatcherTarget& target, Args&&... args)
{
    // A null signal belongs to an empty target or one that failed to connect.
    if (target.signal == nullptr || !m_enabled)
        return;
    // The cast is unchecked, so Sig must be the signature that ConnectChildren used. In shared
    // mode this signal has no slot connected to it, which is why those modes go through SendAll.
    static_cast<TypedDispatcherSignal<Sig>&>(*target.signal).signal(std::forward<Args>(args)...);
}

template <typename Sig, typename... Args>
void SignalDispatcher::SendAll(Args&&... args)
{
    if (!m_enabled)
        return;
    // Null when there is no shared signal, as in the logic modes; the loop below then serves the
    // targets one by one.
    if (auto* all = dynamic_cast<TypedDispatcherSignal<Sig>*>(m_sharedSignal.get()))
    {
        all->signal(args...);
        return;
    }
    // The arguments are passed on as they are, not forwarded, since a move for the first target
    // would leave the later ones without a value.
    for (DispatcherTarget& target : m_targets)
        Send<Sig>(target, args...);
}

DispatcherTarget* SignalDispatcher::TransfertTarget(int32_t index)
{
    // The sign is tested before the cast, and the index counts from 0 with empty targets included.
    // The pointer leads into m_targets and holds only as long as that vector is unchanged.
    if (index >= 0 && static_cast<size_t>(index) < m_targets.size())
        return &m_targets[static_cast<size_t>(index)];
    CLog::Log("gui", CLog::Error,
              "The SignalDispatcher " + GetListenerName() + " doesnt have children index " + std::to_string(index));
    return nullptr;
}

bool SignalDispatcher::ReindexValue(int32_t index, int32_t& value)
{
    // A negative index becomes a huge unsigned position, so a single comparison covers both ends
    // of the range.
    const auto position = static_cast<uint64_t>(static_cast<int64_t>(index));
    // With the table "4,_,7", index 0 gives 4 and index 2 gives 7; index 1 is dropped here without
    // a message, and index 3 is logged below.
    if (position < m_reindexValues.size() && m_reindexValues[position] < 0)
        return false;
    // The test for missing targets also protects the callers, which take the front of m_targets as
    // soon as this method returns true.
    if (position >= m_reindexValues.size() || m_targets.empty())
    {
        CLog::Log("gui", CLog::Error,
                  "Index " + std::to_string(position) + " out of range for SignalDispatcher " + GetListenerName() +
                      (m_mode == "ReindexInt1" ? " in Reindex_IdxFirst mode." : " in Reindex mode."));
        return false;
    }
    // Fits, because CheckReindexArguments capped the entries at the int32_t maximum.
    value = static_cast<int32_t>(m_reindexValues[position]);
    return true;
}

void SignalDispatcher::EvaluateAnd(int32_t index, int32_t value)
{
    Evaluate(index, value, true);
}

void SignalDispatcher::EvaluateOr(int32_t index, int32_t value)
{
    Evaluate(index, value, false);
}

void SignalDispatcher::Evaluate(int32_t index, int32_t value, bool isAnd)
{
    // The last element of m_logicInputs is the previous result, not an input. The test for empty
    // keeps the subtraction from wrapping before the slots have been set up.
    const size_t n = m_logicInputs.empty() ? 0 : m_logicInputs.size() - 1;
    if (index < 0 || static_cast<size_t>(index) >= n)
        return;
    m_logicInputs[static_cast<size_t>(index)] = value;
    bool result = isAnd;
    // One input can decide the result: for And the first that is 0 or less makes it false, for Or
    // the first above 0 makes it true. If none does, the starting value stands.
    for (size_t i = 0; i < n; ++i)
        if (isAnd ? m_logicInputs[i] <= 0 : m_logicInputs[i] > 0)
        {
            result = !isAnd;
            break;
        }
    const int32_t previous = m_logicInputs[n];
    // Sends only on a change, except for the first evaluation or when m_alwaysEvaluateAndSignal is
    // set. With two And inputs, setting the first to 1 sends 0 as the first result, and setting
    // the second to 1 then sends 1.
    if (previous != kNeverEvaluated && (previous > 0) == result && !m_alwaysEvaluateAndSignal)
        return;
    // Stored before sending, so that a target which calls back into an input slot is compared with
    // the new result.
    m_logicInputs[n] = result ? 1 : 0;
    // The two plain modes send 1 or 0. The Void modes send on true only, but a false result has
    // been stored above, so the next true one is a change again.
    if (m_mode == "And" || m_mode == "Or")
        SendAll<void(int)>(result ? 1 : 0);
    else if (result)
        SendAll<void()>();
}

void SignalDispatcher::RegisterLogicSlots(const std::string& base, bool isAnd)
{
    for (int32_t i = 0; i < m_generatedCount; ++i)
    {
        // "And_0" and "AndNot_0" write the same input, so the later call of the two wins.
        RegisterSlot<void(int)>(base + "_" + std::to_string(i),
                                std::function<void(int)>([this, i, isAnd](int v) { Evaluate(i, v, isAnd); }));
        RegisterSlot<void(int)>(base + "Not_" + std::to_string(i), std::function<void(int)>([this, i, isAnd](int v) {
                                    // Only 0 counts as true here; negative values give 0, just as
                                    // positive ones do.
                                    Evaluate(i, v == 0 ? 1 : 0, isAnd);
                                }));
    }
    // Inputs start as false. The max keeps a negative count from turning into a huge size in the
    // cast.
    m_logicInputs.assign(static_cast<size_t>(std::max(m_generatedCount, 0)), 0);
    m_logicInputs.push_back(kNeverEvaluated);
}

// ---- Modes -------------------------------------------------------------------------------------

void SignalDispatcher::GenerateSlots()
{
    // Each branch checks the declaration, connects the targets with the signature it will send,
    // and registers its input slots. The slots capture this, so they must not be called after the
    // dispatcher is gone. A mode that no branch knows ends in an exception.
    const std::string& mode = m_mode;
    if (mode == "TransfertVoidToChildren")
    {
        CheckNoArguments();
        ConnectChildren<void()>();
        // The incoming int is consumed as the target's index and not passed on: 2 calls the third
        // target with no argument.
        RegisterSlot<void(int)>(mode, std::function<void(int)>([this](int index) {
                                    if (DispatcherTarget* target = TransfertTarget(index))
                                        Send<void()>(*target);
                                }));
    }
    else if (mode == "TransfertIntToChildren")
    {
        CheckNoArguments();
        ConnectChildren<void(int)>();
        // The value comes first and the index second; only the value reaches the target.
        RegisterSlot<void(int, int)>(mode, std::function<void(int, int)>([this](int value, int index) {
                                         if (DispatcherTarget* target = TransfertTarget(index))
                                             Send<void(int)>(*target, value);
                                     }));
    }
    else if (mode == "TransfertStringToChildren")
    {
        CheckNoArguments();
        ConnectChildren<void(const std::string&)>();
        RegisterSlot<void(const std::string&, int)>(
            mode, std::function<void(const std::string&, int)>([this](const std::string& value, int index) {
                if (DispatcherTarget* target = TransfertTarget(index))
                    Send<void(const std::string&)>(*target, value);
            }));
    }
    else if (IsOneOf(mode, {"Void_AddIdx", "String_AddIdx", "Double_AddIdx"}))
    {
        CheckNoArguments();
        CheckAtMostOneTarget();
        // Without a target the generated slots have nowhere to send and do nothing.
        auto first = [this]() -> DispatcherTarget* { return m_targets.empty() ? nullptr : &m_targets.front(); };
        if (mode == "Void_AddIdx")
            ConnectChildren<void(int)>();
        else if (mode == "String_AddIdx")
            ConnectChildren<void(const std::string&, int)>();
        else
            ConnectChildren<void(double, int)>();
        // Each generated slot adds its own number: a count of 3 gives "Void_AddIdx_0" to
        // "Void_AddIdx_2", and calling the last sends 2. i is captured by value, so each slot
        // keeps its own.
        for (int32_t i = 0; i < m_generatedCount; ++i)
        {
            const std::string name = mode + "_" + std::to_string(i);
            if (mode == "Void_AddIdx")
                RegisterSlot<void()>(name, std::function<void()>([this, i, first] {
                                         if (DispatcherTarget* target = first())
                                             Send<void(int)>(*target, i);
                                     }));
            else if (mode == "String_AddIdx")
                RegisterSlot<void(const std::string&)>(
                    name, std::function<void(const std::string&)>([this, i, first](const std::string& value) {
                        if (DispatcherTarget* target = first())
                            Send<void(const std::string&, int)>(*target, value, i);
                    }));
            else
                RegisterSlot<void(double)>(name, std::function<void(double)>([this, i, first](double value) {
                                               if (DispatcherTarget* target = first())
                                                   Send<void(double, int)>(*target, value, i);
                                           }));
        }
    }
    else if (mode == "SignalAllVoid")
    {
        CheckNoArguments();
        // True asks for the shared signal, so SendAll emits once for all targets. There is no
        // value to remember, hence no "Reemit" in this mode.
        ConnectChildren<void()>(true);
        RegisterSlot<void()>(mode, std::function<void()>([this] { SendAll<void()>(); }));
    }
    else if (mode == "SignalAllInt")
    {
        CheckNoArguments();
        ConnectChildren<void(int)>(true);
        RegisterSlot<void(int)>(mode, std::function<void(int)>([this](int value) {
                                    // Stored before sending, so a "Reemit" triggered by a target
                                    // already repeats this value.
                                    m_lastInt = value;
                                    m_hasLastValue = true;
                                    SendAll<void(int)>(value);
                                }));
        RegisterSlot<void()>("Reemit", std::function<void()>([this] {
                                 // Before the first value has arrived there is nothing to repeat,
                                 // and the slot does nothing.
                                 if (m_hasLastValue)
                                     SendAll<void(int)>(m_lastInt);
                             }));
    }
    else if (mode == "SignalAllString")
    {
        CheckNoArguments();
        ConnectChildren<void(const std::string&)>(true);
        RegisterSlot<void(const std::string&)>(
            mode, std::function<void(const std::string&)>([this](const std::string& value) {
                m_lastString = value;
                m_hasLastValue = true;
                SendAll<void(const std::string&)>(value);
            }));
        RegisterSlot<void()>("Reemit", std::function<void()>([this] {
                                 if (m_hasLastValue)
                                     SendAll<void(const std::string&)>(m_lastString);
                             }));
    }
    else if (mode == "SignalAllStringInt")
    {
        CheckNoArguments();
        ConnectChildren<void(const std::string&, int)>(true);
        RegisterSlot<void(const std::string&, int)>(
            mode, std::function<void(const std::string&, int)>([this](const std::string& text, int value) {
                // Text and number are stored together, so "Reemit" repeats them as they arrived.
                m_lastPairText = text;
                m_lastPairInt = value;
                m_hasLastValue = true;
                SendAll<void(const std::string&, int)>(text, value);
            }));
        RegisterSlot<void()>("Reemit", std::function<void()>([this] {
                                 if (m_hasLastValue)
                                     SendAll<void(const std::string&, int)>(m_lastPairText, m_lastPairInt);
                             }));
    }
    else if (mode == "SignalAllDoubleDouble")
    {
        CheckNoArguments();
        ConnectChildren<void(double, double)>(true);
        RegisterSlot<void(double, double)>(mode, std::function<void(double, double)>([this](double a, double b) {
                                               m_lastDouble1 = a;
                                               m_lastDouble2 = b;
                                               m_hasLastValue = true;
                                               SendAll<void(double, double)>(a, b);
                                           }));
        RegisterSlot<void()>("Reemit", std::function<void()>([this] {
                                 if (m_hasLastValue)
                                     SendAll<void(double, double)>(m_lastDouble1, m_lastDouble2);
                             }));
    }
    else if (mode == "SignalAllDouble")
    {
        CheckNoArguments();
        ConnectChildren<void(double)>(true);
        RegisterSlot<void(double)>(mode, std::function<void(double)>([this](double value) {
                                       m_lastDouble = value;
                                       m_hasLastValue = true;
                                       SendAll<void(double)>(value);
                                   }));
        RegisterSlot<void()>("Reemit", std::function<void()>([this] {
                                 if (m_hasLastValue)
                                     SendAll<void(double)>(m_lastDouble);
                             }));
    }
    else if (IsOneOf(mode, {"And", "AndVoid", "Or", "OrVoid"}))
    {
        CheckNoArguments();
        if (mode == "And" || mode == "Or")
            ConnectChildren<void(int)>();
        else
            ConnectChildren<void()>();
        // Without generated slots the logic would have no inputs and could never be evaluated.
        if (m_generatedCount == 0)
            THROW_TARVEL_EXCEPTION("SignalDispatcher " + GetListenerName() + ": slot " + mode +
                                   " requires a 'nb-generated-slots' attribute");
        if (m_targets.empty())
            THROW_TARVEL_EXCEPTION("The SignalDispatcher " + GetListenerName() +
                                   " must have at least one child for slot " + mode);
        // A prefix test, true for "And" and "AndVoid". Slot names use the short base, so "AndVoid"
        // also offers "And_0" and "AndNot_0".
        const bool isAnd = mode.rfind("And", 0) == 0;
        RegisterLogicSlots(isAnd ? "And" : "Or", isAnd);
    }
    else if (IsOneOf(mode, {"ReindexVoid", "ReindexInt1", "ReindexInt2", "ReindexString"}))
    {
        CheckAtMostOneTarget();
        CheckReindexArguments();
        // Must be called only after ReindexValue has returned true, which rules out an empty
        // target list.
        auto first = [this]() -> DispatcherTarget& { return m_targets.front(); };
        if (mode == "ReindexVoid")
        {
            ConnectChildren<void(int)>();
            RegisterSlot<void(int)>(mode, std::function<void(int)>([this, first](int index) {
                                        if (int32_t v = 0; ReindexValue(index, v))
                                            Send<void(int)>(first(), v);
                                    }));
        }
        else if (mode == "ReindexInt1")
        {
            ConnectChildren<void(int, int)>();
            // The index comes first here: with the table "4,_,7" the call (2, 9) sends (7, 9).
            RegisterSlot<void(int, int)>(mode, std::function<void(int, int)>([this, first](int index, int value) {
                                             if (int32_t v = 0; ReindexValue(index, v))
                                                 Send<void(int, int)>(first(), v, value);
                                         }));
        }
        else if (mode == "ReindexInt2")
        {
            ConnectChildren<void(int, int)>();
            // The index comes second here: with the same table the call (9, 2) sends (9, 7).
            RegisterSlot<void(int, int)>(mode, std::function<void(int, int)>([this, first](int value, int index) {
                                             if (int32_t v = 0; ReindexValue(index, v))
                                                 Send<void(int, int)>(first(), value, v);
                                         }));
        }
        else
        {
            ConnectChildren<void(const std::string&, int)>();
            RegisterSlot<void(const std::string&, int)>(
                mode, std::function<void(const std::string&, int)>([this, first](const std::string& value, int index) {
                    if (int32_t v = 0; ReindexValue(index, v))
                        Send<void(const std::string&, int)>(first(), value, v);
                }));
        }
    }
    else if (IsOneOf(mode, {"DropInt", "DropIntInt", "DropString", "DropStringInt"}))
    {
        // "arguments" mean nothing to DropStringInt and are not checked there.
        if (mode != "DropStringInt")
            CheckNoArguments();
        // Having exactly one target is what allows drop to use front() without a test. That target
        // may be an empty one, in which case Send returns at once.
        CheckExactlyOneTarget();
        ConnectChildren<void()>();
        CheckNoGeneratedSlots();
        // The branches below differ only in the input signature they accept; the values are
        // discarded and the target's slot is called without arguments.
        auto drop = [this] { Send<void()>(m_targets.front()); };
        if (mode == "DropInt")
            RegisterSlot<void(int)>(mode, std::function<void(int)>([drop](int) { drop(); }));
        else if (mode == "DropIntInt")
            RegisterSlot<void(int, int)>(mode, std::function<void(int, int)>([drop](int, int) { drop(); }));
        else if (mode == "DropString")
            RegisterSlot<void(const std::string&)>(
                mode, std::function<void(const std::string&)>([drop](const std::string&) { drop(); }));
        else
            RegisterSlot<void(const std::string&, int)>(
                mode, std::function<void(const std::string&, int)>([drop](const std::string&, int) { drop(); }));
    }
    else
        THROW_TARVEL_EXCEPTION("The SignalDispatcher " + GetListenerName() + " cannot handle slot " + mode);
}

} // namespace Tarvel::JuceTarvelLib
