// Bound view: construction, destruction and the signals and slots it offers to the wiring.
// The entries and their getters and setters are in IViewControlledParams.cpp.

#include "core/binding/IViewControlled.h"

#include <boost/signals2/signal.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Ties a view to its component and offers the view's signals and slots to that component's table.
// Construction builds the entries first and attaches last; destruction detaches first, then
// deletes the controllers, entries and signals. A signal is created when a connection first names
// it, and emitting it before that does nothing. The table gets raw pointers to signals the view
// owns, and slot closures that reach the view through a weak token. Those slots switch, write,
// activate or rebind the entries, or act on their controllers.
struct IViewControlled::OwnSignals
{
    std::unique_ptr<boost::signals2::signal<void(double)>> parameterValueChanged;
    std::unique_ptr<boost::signals2::signal<void(int, float)>> parameterValueChangedWithParamId;
    std::unique_ptr<boost::signals2::signal<void(int)>> discreteParameterValueChanged;
};

// Entries move when their vector grows, for instance when Init reserves room for more ids. A
// controller that pointed at the old entry's hook is pointed at the new one; otherwise it would
// keep an address inside a destroyed entry.
IViewControlled::ParamEntry::ParamEntry(ParamEntry&& other) noexcept
    : active(other.active)
    , controller(std::move(other.controller))
    , assignable(std::move(other.assignable))
    , paramId(other.paramId)
{
    // The other entry is moved from but not destroyed, so the address of its hook can still be
    // compared. A controller that carries a different hook keeps it.
    if (controller != nullptr && controller->GetMidiAssignable() == &other.assignable)
        controller->SetMidiAssignable(&assignable);
}

IViewControlled::ParamEntry& IViewControlled::ParamEntry::operator=(ParamEntry&& other) noexcept
{
    if (this == &other)
        return *this;
    active = other.active;
    // This also deletes the controller that this entry held before.
    controller = std::move(other.controller);
    assignable = std::move(other.assignable);
    paramId = other.paramId;
    if (controller != nullptr && controller->GetMidiAssignable() == &other.assignable)
        controller->SetMidiAssignable(&assignable);
    return *this;
}

// An empty list gives a view without entries, so Init, which throws on an empty list, is skipped.
// Init hands this to the generator while the derived class is not constructed yet: nothing may
// call the pure UpdateViewFromModel before construction ends.
IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds,
                                 SmartComponent* component)
    : m_generator(generator)
    , m_component(component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!paramIds.empty())
        Init(paramIds.data(), paramIds.size());
    Attach(component);
}

// Init runs whatever the id, so a null generator throws here. An id of -1 is accepted and leaves
// one empty entry.
IViewControlled::IViewControlled(IParameterControllerGenerator* generator, int32_t paramId, SmartComponent* component)
    : m_generator(generator)
    , m_component(component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Init(&paramId, 1);
    Attach(component);
}

// Only once Init succeeded: a view whose construction failed leaves no pointer behind.
void IViewControlled::Attach(SmartComponent* component)
{
    if (component != nullptr)
    {
        // m_component is a raw pointer and does not notice the component's deletion. The guard
        // becomes null with the component, which is why the destructor tests it before it
        // dereferences m_component.
        m_componentGuard = component;
        component->SetViewControlled(this);
    }
}

IViewControlled::OwnSignals& IViewControlled::SignalStore()
{
    if (m_signals == nullptr)
        m_signals = std::make_unique<OwnSignals>();
    return *m_signals;
}

// The component's pointer is cleared only while it still names this view: a component that was
// given another view in the meantime keeps that one.
IViewControlled::~IViewControlled()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_component != nullptr && m_componentGuard != nullptr && m_component->GetViewControlled() == this)
        m_component->SetViewControlled(nullptr);
    m_tooltipName.clear();
    m_macroController.reset();
    // Entries delete their controllers without asking the generator.
    m_entries.clear();
    m_signals.reset();
}

std::string IViewControlled::ComponentName() const
{
    return m_component != nullptr ? m_component->getName().toStdString() : std::string();
}

namespace
{
// A signal somebody asked for by name. One the table already points at is kept: replacing it
// would leave the table's entry pointing at a deleted signal.
template <class Sig>
bool IViewControlledCreateAndRegister(SmartComponent& component, std::unique_ptr<boost::signals2::signal<Sig>>& member,
                                      const std::string& name)
{
    if (member == nullptr)
        member = std::make_unique<boost::signals2::signal<Sig>>();
    // The table receives the raw pointer while the view keeps ownership. A second request for the
    // same name registers the same signal again.
    component.RegisterSignal(name, member.get());
    return true;
}

template <class Sig, class... Args>
void EmitIfAsked(const std::unique_ptr<boost::signals2::signal<Sig>>& signal, Args... args)
{
    if (signal != nullptr)
        (*signal)(args...);
}
} // namespace

// Names must match exactly; an unknown name answers false and does not create the signal store.
bool IViewControlled::RegisterSignalImpl(SmartComponent* /*requester*/, const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_component == nullptr)
        return false;
    if (name == "ParameterValueChanged")
        return IViewControlledCreateAndRegister(*m_component, SignalStore().parameterValueChanged, name);
    if (name == "ParameterValueChangedWithParamId")
        return IViewControlledCreateAndRegister(*m_component, SignalStore().parameterValueChangedWithParamId, name);
    if (name == "DiscreteParameterValueChanged")
        return IViewControlledCreateAndRegister(*m_component, SignalStore().discreteParameterValueChanged, name);
    return false;
}

void IViewControlled::EmitParameterValueChanged(double value)
{
    if (m_signals != nullptr)
        EmitIfAsked(m_signals->parameterValueChanged, value);
}

void IViewControlled::EmitParameterValueChangedWithParamId(int32_t id, float value)
{
    if (m_signals != nullptr)
        EmitIfAsked(m_signals->parameterValueChangedWithParamId, static_cast<int>(id), value);
}

void IViewControlled::EmitDiscreteParameterValueChanged(int32_t index)
{
    if (m_signals != nullptr)
        EmitIfAsked(m_signals->discreteParameterValueChanged, static_cast<int>(index));
}

bool IViewControlled::RegisterSlotImpl(SmartComponent* /*requester*/, const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_component == nullptr)
        return false;
    SmartComponent& table = *m_component;
    // The closures outlive nothing: once the view is gone they do nothing.
    if (m_alive == nullptr)
        m_alive = std::make_shared<IViewControlled*>(this);
    // The token holds the view's address and does not own the view. It expires when the view's
    // members are destroyed, and from then on lock() answers null.
    const std::weak_ptr<IViewControlled*> alive = m_alive;
    // Each registered closure keeps its own copy of this helper, and with it the weak pointer, so
    // no closure refers to a local of this function.
    auto with = [alive](auto&& action) {
        if (const std::shared_ptr<IViewControlled*> view = alive.lock())
            action(**view);
    };

    if (name == "SwitchParam")
    {
        table.RegisterSlot<void(int)>(name,
                                      [with](int index) { with([&](IViewControlled& v) { v.SwitchParam(index); }); });
        return true;
    }
    if (name == "ResetParam")
    {
        // The text argument is ignored. The default of the current parameter goes to every active
        // entry, whereas ResetAllParams gives each entry its own default.
        table.RegisterSlot<void(const std::string&)>(name, [with](const std::string&) {
            with([](IViewControlled& v) { v.SetAllParamsValue(v.GetParamDefaultValue(v.CurrentParamId()), true); });
        });
        return true;
    }
    if (name == "SetParamValue")
    {
        table.RegisterSlot<void(double)>(name, [with](double value) {
            with([&](IViewControlled& v) { v.SetAllParamsValue(static_cast<float>(value), true); });
        });
        return true;
    }
    if (name == "Parameter_NotifyAll")
    {
        // Only the flags change: the current entry stays and no refresh follows, unlike with
        // SetParamActive.
        table.RegisterSlot<void()>(name, [with] {
            with([](IViewControlled& v) {
                for (ParamEntry& entry : v.m_entries)
                    entry.active = true;
            });
        });
        return true;
    }
    if (name == "Parameter_NotifyFirst")
    {
        table.RegisterSlot<void()>(name, [with] {
            with([](IViewControlled& v) {
                for (ParamEntry& entry : v.m_entries)
                    entry.active = false;
                if (!v.m_entries.empty())
                    v.m_entries.front().active = true;
            });
        });
        return true;
    }
    if (name == "Parameter_NotifyIdx")
    {
        table.RegisterSlot<void(int, int)>(
            name, [with](int index, int on) { with([&](IViewControlled& v) { v.SetParamActive(index, on); }); });
        return true;
    }
    if (name == "SetParamIdForIndex")
    {
        // The order matters: the entry is rebound first, then the cached controller flag, which
        // SetParamId leaves alone, is renewed, and only then do the hook and the refresh see the
        // new state. For an index past the end SetParamId changes nothing, yet the hook and the
        // refresh still run.
        table.RegisterSlot<void(int, int)>(name, [with](int index, int id) {
            with([&](IViewControlled& v) {
                // A negative index is past every end.
                v.SetParamId(index < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(index), id);
                v.UpdateHasController();
                v.SetParamIdForIndex(index, id);
                v.UpdateViewFromModel(id);
            });
        });
        return true;
    }
    // One body serves both names; unselect is copied into the closure because it is gone once this
    // lambda returns. Inactive entries are included.
    auto selectSlot = [&](bool unselect) {
        table.RegisterSlot<void()>(name, [with, unselect] {
            with([&](IViewControlled& v) {
                for (ParamEntry& entry : v.m_entries)
                    if (entry.controller != nullptr)
                        entry.controller->SelectForAssignment(unselect, true);
            });
        });
        return true;
    };
    if (name == "UnselectControllerForAssignment")
        return selectSlot(true);
    if (name == "SelectControllerForAssignment")
        return selectSlot(false);
    return false;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
