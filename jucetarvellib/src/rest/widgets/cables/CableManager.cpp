/*
 * Connects discrete parameters to cables drawn between input and output jacks. Two index spaces
 * run through the code: an input index is a position in m_ids, and an output index is a value
 * index of those parameters, so plugging input k into output j means giving parameter k the value
 * j. Create builds the manager and its submenus, and UpdateAfterChildrenLoading then finds the
 * jacks and makes one cable per input. Drags, menus and hidden jacks change connections through
 * SetInput, while UpdateCable places a cable from the current parameter value. Tick animates the
 * cables that are visible.
 */
#include "rest/widgets/cables/CableManager.h"
#include "core/widgets/windows/ModalMenu.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "BasicTools.h"
#include "CException.h"
#include "DecimalText.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/component/SmartComponentSignals.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/cables/CableJacks.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The pieces between underscores, empty ones left out.
std::vector<std::string> SplitAtUnderscores(const std::string& text)
{
    std::vector<std::string> pieces;
    SplitString(text, pieces, "_");
    return pieces;
}

constexpr const char* kCableManagerSource = "jucetarvellib/src/widgets/CableManager";

// Visible up to a window on the desktop (without asking whether that window is minimised).
bool IsVisibleOnDesktop(const juce::Component& component)
{
    // The loop stops at the topmost component without testing it, so the return checks that one's
    // visibility together with its place on the desktop.
    const juce::Component* c = &component;
    for (; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return c->isVisible() && c->isOnDesktop();
}

[[noreturn]] void CableManagerFail(const std::string& message)
{
    throw CException(message, kCableManagerSource, __LINE__);
}

} // namespace

std::unique_ptr<CableManager> CableManager::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // A single parameter is turned into a list of one, so the rest of the class deals with lists
    // only.
    std::vector<int32_t> ids = params.paramIds;
    if (ids.empty() && params.paramId >= 0)
        ids.push_back(params.paramId);
    int counts[3] = {0, 0, 0};
    const char* names[3] = {"nb-inputs", "nb-outputs", "none-index"};
    for (int i = 0; i < 3; ++i)
    {
        // The three counts are required on the node itself; the style is not consulted. Text that
        // is not a number counts as 0.
        const XmlAttribute* attribute = FindAttribute(node, names[i]);
        if (attribute == nullptr)
            ThrowRequiredAttribute(names[i], {}, kCableManagerSource, __LINE__);
        counts[i] = std::atoi(std::string(ValueOf(*attribute)).c_str());
    }
    CablePhysicsSettings physics;
    // Each entry points at a field of the local physics object, so the loop below writes straight
    // into it. A missing attribute leaves the field at its default.
    const std::pair<const char*, double*> numbers[] = {{"gravity", &physics.gravity},
                                                       {"air_damping", &physics.airDamping},
                                                       {"spring_strength", &physics.springStrength},
                                                       {"delta_time", &physics.deltaTime},
                                                       {"mass", &physics.mass},
                                                       {"finger_strength", &physics.fingerStrength},
                                                       {"finger_size", &physics.fingerSize}};
    for (const auto& [attributeName, field] : numbers)
        if (const XmlAttribute* attribute = FindAttribute(node, attributeName))
            *field = DecimalToFloat(ValueOf(*attribute));
    if (FindAttribute(node, "finger_active") != nullptr)
        physics.fingerActive =
            GetBoolAttribute(ValueOf(*FindAttribute(node, "finger_active")), NameOf(node), "finger_active");
    // The manager has to exist before the submenus are read, because parsing them checks their
    // indices against its parameters and value counts.
    auto manager = std::make_unique<CableManager>(name, context.parameterControllerGenerator, ids, counts[0], counts[1],
                                                  counts[2], physics);
    for (const char* tag : {"input-submenu", "output-submenu"})
        for (const XmlNode* child = node.first_node(tag); child != nullptr; child = child->next_sibling(tag))
        {
            const XmlNode* childStyle = context.GetNodeStyle(child);
            const XmlAttribute* title = GetAttribute("title", child, childStyle);
            const XmlAttribute* order = GetAttribute("display-order", child, childStyle);
            // A submenu without a title or an order is left out silently and takes up no submenu
            // index.
            if (title == nullptr || order == nullptr)
                continue;
            if (std::string_view(tag) == "input-submenu")
                manager->AddInputSubMenu(std::string(ValueOf(*title)), std::string(ValueOf(*order)));
            else
                manager->AddOutputSubMenu(std::string(ValueOf(*title)), std::string(ValueOf(*order)));
        }
    (void)style;
    return manager;
}

CableManager::CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds, int inputCount, int outputCount, int noneIndex,
                           const CablePhysicsSettings& physics)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , IViewControlled(generator, paramIds, this)
    , m_ids(paramIds)
    , m_inputCount(inputCount)
    , m_outputCount(outputCount)
    , m_noneIndex(noneIndex)
    , m_dragSource(noneIndex)
    , m_physics(physics)
{
    // The dragged cable and the input cables all receive the address of the same m_physics, the
    // object in which Tick stores the pointer position.
    m_current = std::make_unique<SimulatedCable>("Current Cable", 0, 0, 0, 0, &m_physics);
    // An input index is used to address m_ids, m_inputs and m_cables alike, so the sizes must
    // agree from the start.
    if (inputCount != static_cast<int>(paramIds.size()))
        CableManagerFail("Cable Manager - The number of cable inputs does not match the number of parameters");
    for (int32_t id : paramIds)
        GetDiscreteValueCount(id);
    // The drag cable is a child from the beginning but stays hidden until a drag starts.
    addChildComponent(m_current->GetStyle());
    m_current->GetStyle().setVisible(false);
    m_current->SetSuspendFading(true);

    // Milliseconds cut down to 32 bits run past the largest value after about 24.8 days of clock
    // time and continue from negative numbers. Tick allows for a time that appears to go
    // backwards.
    clock = [] {
        return static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    // A null source component tells getLocalPoint that the point is in screen coordinates.
    pointerPosition = [this] {
        const juce::Point<float> screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        return getLocalPoint(nullptr, screen.roundToInt());
    };
    anyButtonDown = [] { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); };
    // Yields the deepest child under the pointer, the manager itself over an empty area, or null
    // outside it. The mouse-up handler sorts out whether the result is a jack.
    dropTarget = [this]() -> juce::Component* {
        const juce::Point<int> p = pointerPosition();
        juce::Component* deepest = getComponentAt(p);
        return deepest;
    };
    // Shows the model as a popup menu and returns the id of the chosen item. JUCE reports a
    // dismissed menu as 0, which is why no item uses that id.
    menuRunner = [](const CableMenuModel& model, juce::Component& target) {
        juce::PopupMenu menu;
        menu.addSectionHeader(model.header);
        for (const CableMenuModel::Section& section : model.subMenus)
        {
            juce::PopupMenu sub;
            for (const CableMenuModel::Item& item : section.items)
                sub.addItem(item.id, item.text, item.enabled, item.ticked);
            menu.addSubMenu(section.title, sub, section.enabled, nullptr, section.ticked);
        }
        if (!model.tail.empty())
            menu.addSeparator();
        for (const CableMenuModel::Item& item : model.tail)
            menu.addItem(item.id, item.text, item.enabled, item.ticked);
#if JUCE_MODAL_LOOPS_PERMITTED
        return ShowMenuModally(menu, juce::PopupMenu::Options().withTargetComponent(&target));
#else
        (void)target;
        // Without modal loops nothing can be chosen here; 0 matches no branch of the Apply
        // functions, so the connections stay as they are.
        return 0;
#endif
    };

    // Makes the handlers for the four slots below. With items set, the index counts through the
    // items of all submenus in turn; otherwise it picks a submenu, and an index out of range is
    // ignored. The handlers hold the address of the member vector, which stays valid when submenus
    // are added later.
    auto slot = [this](std::vector<CableSubMenu>* menus, bool items) {
        return std::function<void(int, int)>([this, menus, items](int index, int enabled) {
            if (items)
                SetItemEnabled(*menus, index, enabled);
            else if (index >= 0 && index < static_cast<int>(menus->size()))
                (*menus)[static_cast<size_t>(index)].enabled = enabled != 0;
        });
    };
    RegisterSlot<void(int, int)>("SetInputMenuItemEnabled", slot(&m_inputMenus, true));
    RegisterSlot<void(int, int)>("SetInputSubMenuEnabled", slot(&m_inputMenus, false));
    RegisterSlot<void(int, int)>("SetOutputMenuItemEnabled", slot(&m_outputMenus, true));
    RegisterSlot<void(int, int)>("SetOutputSubMenuEnabled", slot(&m_outputMenus, false));
}

CableManager::~CableManager()
{
    // The timer stops first so that no tick arrives during teardown. The jacks are only pointed
    // to, not owned, and must forget this listener before it disappears.
    stopTimer();
    for (CableInput* input : m_inputs)
        if (input != nullptr)
            DeclarativeUI::RemoveListener(input, this);
    for (CableOutput* output : m_outputs)
        if (output != nullptr)
            DeclarativeUI::RemoveListener(output, this);
}

// Treats the submenus as one long list. With submenus of 3 and 2 items, index 4 becomes 4 - 3 = 1
// and selects the second item of the second submenu. A negative index or one past the last item
// changes nothing.
void CableManager::SetItemEnabled(std::vector<CableSubMenu>& menus, int index, int enabled)
{
    if (index < 0)
        return;
    for (CableSubMenu& menu : menus)
    {
        if (index < static_cast<int>(menu.items.size()))
        {
            menu.items[static_cast<size_t>(index)].enabled = enabled != 0;
            return;
        }
        index -= static_cast<int>(menu.items.size());
    }
}

// Turns an order such as "2_0" into a submenu whose items keep that sequence. The numbers are
// value indices for an output submenu and positions in m_ids for an input submenu. The value count
// comes from the first parameter alone and is 0 when there are no parameters.
std::vector<CableSubMenu> CableManager::ParseSubMenu(const std::string& title, const std::string& order, bool output,
                                                     const char* where)
{
    const std::string prefix = "display-order " + order + " attribute on component " + getName().toStdString();
    const std::vector<std::string> tokens = SplitAtUnderscores(order);
    const auto valueCount =
        m_ids.empty() ? size_t{0} : static_cast<size_t>(std::max(0, GetParamNumValues(m_ids.front())));
    const size_t maxTokens = output ? m_ids.size() : valueCount;
    const size_t indexLimit = output ? valueCount : m_ids.size();
    if (tokens.size() > maxTokens)
        throw CException(prefix + " not well formed (idxVstX_idxVstY_...)", where, __LINE__);
    CableSubMenu menu;
    menu.title = title;
    for (size_t position = 0; position < tokens.size(); ++position)
    {
        const int32_t index = DecimalToInt32(tokens[position]);
        // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is
        // beyond the limit. Later code can use the stored index without testing for negatives.
        if (static_cast<uint32_t>(index) >= indexLimit)
            throw CException(prefix + " out of order for indexParam " + std::to_string(index), where, __LINE__);
        if (output && position >= valueCount)
            throw CException(prefix + " out of order for indexDisplay " + std::to_string(position), where, __LINE__);
        menu.items.push_back({index, true});
    }
    return {menu};
}

// Input submenus appear when an output is right-clicked, since they list where its cable can go;
// output submenus appear on an input.
void CableManager::AddInputSubMenu(const std::string& title, const std::string& displayOrder)
{
    for (CableSubMenu& menu :
         ParseSubMenu(title, displayOrder, false, "Tarvel::JuceTarvelLib::CableManager::AddInputSubMenu"))
        m_inputMenus.push_back(std::move(menu));
}

void CableManager::AddOutputSubMenu(const std::string& title, const std::string& displayOrder)
{
    for (CableSubMenu& menu :
         ParseSubMenu(title, displayOrder, true, "Tarvel::JuceTarvelLib::CableManager::AddOutputSubMenu"))
        m_outputMenus.push_back(std::move(menu));
}

// Finds the jacks by name, numbered from 1, and throws if one is missing. The number in the name
// does not decide the slot: an input goes to the position of its parameter in m_ids, so "In 1"
// carrying the third parameter lands in slot 2.
void CableManager::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    startTimer(25);
    // A negative count would become a huge size once cast, so it is raised to 0.
    m_inputs.assign(static_cast<size_t>(std::max(0, m_inputCount)), nullptr);
    m_cables.resize(static_cast<size_t>(std::max(0, m_inputCount)));
    m_outputs.assign(static_cast<size_t>(std::max(0, m_outputCount)), nullptr);
    const std::string name = getName().toStdString();
    for (int i = 1; i <= m_inputCount; ++i)
    {
        const std::string jackName = name + " In " + std::to_string(i);
        auto* input = dynamic_cast<CableInput*>(GetChild(jackName, true));
        if (input == nullptr)
            CableManagerFail("Cable Manager - Cable input not found: " + jackName);
        const auto found = std::find(m_ids.begin(), m_ids.end(), input->GetParamId());
        if (found == m_ids.end())
            CableManagerFail("Cable Manager - Param id for cable input: " + jackName +
                             " not found in the cable manager param list");
        const auto k = static_cast<size_t>(found - m_ids.begin());
        m_inputs[k] = input;
        DeclarativeUI::AddListener(input, this);
        const juce::Point<int> at = input->getPosition();
        // The slot may already hold a cable, from an earlier run or from another jack with the
        // same parameter. Its component leaves the children before the cable is replaced.
        if (m_cables[k] != nullptr)
            removeChildComponent(&m_cables[k]->GetStyle());
        m_cables[k] =
            std::make_unique<SimulatedCable>("Cable Input " + std::to_string(i), at.x, at.y, at.x, at.y, &m_physics);
        addChildComponent(m_cables[k]->GetStyle());
        m_cables[k]->GetStyle().setVisible(false);
    }
    // The input cables were added after the drag cable and would cover it, so it is raised again;
    // false leaves the keyboard focus alone.
    m_current->GetStyle().toFront(false);
    // Only the first parameter's value names are used to place the outputs, so the parameters are
    // expected to share one list of values.
    const std::vector<std::string> names =
        m_ids.empty() ? std::vector<std::string>() : GetParamValueNames(m_ids.front());
    for (int j = 1; j <= m_outputCount; ++j)
    {
        const std::string jackName = name + " Out " + std::to_string(j);
        auto* output = dynamic_cast<CableOutput*>(GetChild(jackName, true));
        if (output == nullptr)
            CableManagerFail("Cable Manager - Cable output not found: " + jackName);
        const auto found = std::find(names.begin(), names.end(), output->GetOutTarget());
        if (found == names.end())
            CableManagerFail("Cable Manager - Target : " + output->GetOutTarget() + ", for cable ouput: " + jackName +
                             " not found in the cable manager out target list");
        // The position of the name is the value index that selects this output. A target found at
        // position 2 needs nb-outputs to be at least 3.
        const auto index = static_cast<size_t>(found - names.begin());
        // An output must have a place among the outputs: a target beyond the count names no jack.
        if (index >= m_outputs.size())
            CableManagerFail("Cable Manager - Target : " + output->GetOutTarget() + ", for cable ouput: " + jackName +
                             " is beyond nb-outputs");
        m_outputs[index] = output;
        DeclarativeUI::AddListener(output, this);
    }
    for (CableInput* input : m_inputs)
        if (input != nullptr)
            input->repaint();
    for (CableOutput* output : m_outputs)
        if (output != nullptr)
            output->repaint();
    // The cables still start and end at their input jack here; this call gives them their width
    // and real end points.
    UpdateChildrenLayout();
}

// The first input jack sets the width of all cables. Without it neither widths nor end points are
// updated, which also covers a layout pass that comes before the jacks are known.
void CableManager::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (m_inputs.empty() || m_inputs[0] == nullptr)
        return;
    const int width = m_inputs[0]->getWidth();
    for (auto& cable : m_cables)
        if (cable != nullptr)
            cable->GetStyle().SetWidth(width);
    m_current->GetStyle().SetWidth(width);
    for (int k = 0; k < static_cast<int>(m_inputs.size()); ++k)
        UpdateCable(k);
}

// Goes through screen coordinates because a jack may sit deeper than a direct child. With the jack
// at screen x 300, a width of 25 and the manager at x 100, the result is 200 + 12 = 212.
juce::Point<int> CableManager::CentreOf(const juce::Component& jack) const
{
    const juce::Point<int> jackScreen = jack.getScreenPosition();
    const juce::Point<int> ownScreen = getScreenPosition();
    return {jackScreen.x - ownScreen.x + jack.getWidth() / 2, jackScreen.y - ownScreen.y + jack.getHeight() / 2};
}

int CableManager::GetValueIndex(int inputIndex)
{
    IParameterController& controller = GetParameterController(m_ids[static_cast<size_t>(inputIndex)]);
    const int n = controller.GetNumValues();
    if (n <= 0)
        return 0;
    const float x = controller.GetNormalizedValue();
    // Splits 0..1 into n equal bins: with n = 5, 0.5 gives 2. The value 1.0 would give 5 and is
    // clamped to 4. This reverses SetInput, which writes index 3 as 0.75, read back here as 3.75
    // and cut to 3.
    return std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
}

// Returns null for an index out of range as well as for an empty slot, so callers need just one
// test.
CableOutput* CableManager::OutputAt(int valueIndex) const
{
    if (valueIndex < 0 || valueIndex >= static_cast<int>(m_outputs.size()))
        return nullptr;
    return m_outputs[static_cast<size_t>(valueIndex)];
}

// Makes cable k match its parameter. The check against m_cables also covers m_inputs, which gets
// the same size, and rejects calls made before the jacks are loaded.
void CableManager::UpdateCable(int k)
{
    if (k < 0 || k >= static_cast<int>(m_cables.size()) || m_cables[static_cast<size_t>(k)] == nullptr)
        return;
    SimulatedCable& cable = *m_cables[static_cast<size_t>(k)];
    CableInput* input = m_inputs[static_cast<size_t>(k)];
    const int v = GetValueIndex(k);
    CableOutput* output = OutputAt(v);
    // Every value up to and including m_noneIndex means unplugged. A hidden jack at either end
    // hides the cable too.
    if (v <= m_noneIndex || input == nullptr || !input->isVisible() || output == nullptr || !output->isVisible())
    {
        cable.GetStyle().setVisible(false);
        return;
    }
    cable.GetStyle().SetColour(output->GetCableColour());
    const juce::Point<int> a = CentreOf(*input);
    const juce::Point<int> b = CentreOf(*output);
    // The cable is reset and its path rebuilt before it is shown, so that it does not appear at
    // its former place.
    cable.Reset(a.x, a.y, b.x, b.y);
    cable.UpdatePathIfMoved();
    cable.GetStyle().setVisible(true);
}

void CableManager::UpdateViewFromModel(int32_t id)
{
    if (m_cables.empty())
        return;
    // The loop runs on after a match, so a parameter listed twice updates both of its cables.
    for (int k = 0; k < static_cast<int>(m_ids.size()); ++k)
        if (m_ids[static_cast<size_t>(k)] == id)
            UpdateCable(k);
}

void CableManager::Tick()
{
    const bool down = anyButtonDown();
    // The finger follows the pointer while no button is pressed. With a button down it stays where
    // it was, unless a cable is being dragged and the finger is inactive.
    if (!down || (!m_physics.fingerActive && m_dragMode != 0))
    {
        const juce::Point<int> p = pointerPosition();
        m_physics.fingerX = p.x;
        m_physics.fingerY = p.y;
    }
    m_current->SetSuspendFading(down);
    const int32_t now = clock();
    // The cables are the manager's own children: one is showing when it is visible and the
    // manager is showing. Whether the window is minimised is a question to the window system,
    // asked at most once a second rather than once per cable and tick.
    if (now - m_showingCheckedAt >= 1000 || now < m_showingCheckedAt || !m_showingChecked)
    {
        m_managerShowing = isShowing();
        m_showingCheckedAt = now;
        m_showingChecked = true;
    }
    else
        m_managerShowing = m_managerShowing && IsVisibleOnDesktop(*this);
    if (!m_managerShowing)
        return;
    // A cable that is not showing is not simulated: the current cable only during a drag.
    if (m_current->GetStyle().isVisible())
    {
        m_current->Step(now);
        m_current->UpdatePathIfMoved();
    }
    for (auto& cable : m_cables)
        if (cable != nullptr && cable->GetStyle().isVisible())
        {
            cable->Step(now);
            cable->UpdatePathIfMoved();
        }
}

// Writes value index v to the parameter of input k. An index of -1, as InputIndexOf returns for a
// component that is no input, is ignored.
void CableManager::SetInput(int k, int v)
{
    if (k < 0 || k >= static_cast<int>(m_ids.size()))
        return;
    const int32_t id = m_ids[static_cast<size_t>(k)];
    const int n = GetParamNumValues(id);
    // Spreads the indices evenly over 0..1: with 5 values, index 3 becomes 3 / 4 = 0.75. A
    // parameter with a single value would divide by zero and gets 0.
    const float value = n - 1 != 0 ? static_cast<float>(v) / static_cast<float>(n - 1) : 0.0f;
    SetParamValue(id, value, true);
}

int CableManager::InputIndexOf(const juce::Component* c) const
{
    // Empty slots are skipped explicitly, because c may be null when a cable is dropped outside
    // the manager and would otherwise match one.
    for (size_t k = 0; k < m_inputs.size(); ++k)
        if (m_inputs[k] != nullptr && m_inputs[k] == c)
            return static_cast<int>(k);
    return -1;
}

int CableManager::OutputIndexOf(const juce::Component* c) const
{
    for (size_t j = 0; j < m_outputs.size(); ++j)
        if (m_outputs[j] != nullptr && m_outputs[j] == c)
            return static_cast<int>(j);
    return -1;
}

// Switches the borders of one side only. During a drag they mark the jacks that can take the loose
// end.
void CableManager::SetBorders(bool inputs, bool on)
{
    if (inputs)
    {
        for (CableInput* input : m_inputs)
            if (input != nullptr)
            {
                input->SetBorderOn(on);
                input->repaint();
            }
    }
    else
        for (CableOutput* output : m_outputs)
            if (output != nullptr)
            {
                output->SetBorderOn(on);
                output->repaint();
            }
}

void CableManager::ClearBorders()
{
    SetBorders(true, false);
    SetBorders(false, false);
}

void CableManager::onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent& e)
{
    // The right button belongs to the menus in onSmartComponentClicked and must not start a drag.
    if (e.mods.isRightButtonDown() || c == nullptr)
        return;
    const juce::Point<int> jackScreen = c->getScreenPosition();
    const juce::Point<int> ownScreen = getScreenPosition();
    // The event position is relative to the jack, while the cable points are relative to the
    // manager. With the jack at screen x 300, the manager at 100 and e.x 10, mx is 210.
    const int mx = jackScreen.x + e.x - ownScreen.x;
    const int my = jackScreen.y + e.y - ownScreen.y;
    DeclarativeUI::EmitIfCreated(SignalsStore().componentDraggedY, my);
    std::vector<CablePoint>& points = m_current->GetPoints();
    // A drag is already under way, so only the loose end moves and the connections are left alone.
    if (m_dragMode != 0)
    {
        if (points.empty())
            return;
        const size_t n = points.size();
        CablePoint& last = points.back();
        const int dx = static_cast<int>(mx - last.x);
        const int dy = static_cast<int>(my - last.y);
        last.x = mx;
        last.y = my;
        // The inner points follow in proportion to their distance from the fixed first point. With
        // 5 points and dx = 8 they move by 2, 4 and 6, which stretches the cable without a kink at
        // its end.
        for (size_t i = 1; i + 1 < n; ++i)
        {
            points[i].x += static_cast<double>(dx) * static_cast<double>(i) / static_cast<double>(n - 1);
            points[i].y += static_cast<double>(dy) * static_cast<double>(i) / static_cast<double>(n - 1);
        }
        m_current->UpdatePathIfMoved();
        return;
    }
    // The first drag event picks the mode. Mode 3 pulls a new cable from an output, mode 2 lifts
    // the plugged end off an input, and mode 1 pulls a cable from an unplugged input.
    if (const int j = OutputIndexOf(c); j >= 0)
    {
        m_dragMode = 3;
        m_dragSource = j;
        SetBorders(true, true);
        m_current->GetStyle().SetColour(m_outputs[static_cast<size_t>(j)]->GetCableColour());
        const juce::Point<int> from = CentreOf(*m_outputs[static_cast<size_t>(j)]);
        m_current->Reset(from.x, from.y, mx, my);
        m_current->UpdatePathIfMoved();
    }
    else if (const int k = InputIndexOf(c); k >= 0)
    {
        const int v = GetParameterController(m_ids[static_cast<size_t>(k)]).GetValueIndex();
        CableOutput* source = OutputAt(v);
        if (v > m_noneIndex)
        {
            // A plug with no output to hang from has nowhere to start: no drag.
            if (source == nullptr)
                return;
            // Remembers the output for the drop, because SetInput below overwrites the parameter
            // that holds it.
            m_dragSource = v;
            m_current->GetStyle().SetColour(source->GetCableColour());
            // The lifted cable hangs from its output, so its loose end looks for an input, and the
            // inputs get the borders.
            m_dragMode = 2;
            const juce::Point<int> from = CentreOf(*source);
            m_current->Reset(from.x, from.y, mx, my);
            SetBorders(true, true);
        }
        else
        {
            m_dragSource = v;
            // An unplugged input often has no output to take a colour from; the drag cable then
            // keeps the colour it had.
            if (source != nullptr)
                m_current->GetStyle().SetColour(source->GetCableColour());
            m_dragMode = 1;
            const juce::Point<int> from = CentreOf(*m_inputs[static_cast<size_t>(k)]);
            m_current->Reset(from.x, from.y, mx, my);
            SetBorders(false, true);
        }
        m_current->UpdatePathIfMoved();
        // The input is unplugged as soon as the drag begins, which has to come after its value was
        // read. Letting go over an empty area therefore removes the connection.
        SetInput(k, m_noneIndex);
    }
    else
        return;
    m_current->GetStyle().setVisible(true);
}

void CableManager::onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent&)
{
    startTimer(25);
    if (m_dragMode != 0)
    {
        juce::Component* t = dropTarget();
        // The event comes from the jack where the drag began, not from the one under the pointer,
        // so c is the source and t the target.
        const int sourceInput = InputIndexOf(c);
        if (m_dragMode == 1)
        {
            // The input where the drag began takes the index of the output under the pointer; a
            // drop anywhere else leaves it unplugged.
            if (const int j = OutputIndexOf(t); j >= 0)
                SetInput(sourceInput, j);
        }
        else if (m_dragMode == 3)
        {
            if (const int m = InputIndexOf(t); m >= 0)
                SetInput(m, OutputIndexOf(c));
        }
        else if (m_dragMode == 2)
        {
            // The input under the pointer takes over the remembered output. Dropping on the
            // original input restores the connection that the start of the drag cleared.
            if (const int m = InputIndexOf(t); m >= 0)
                SetInput(m, m_dragSource);
        }
    }
    // The cleanup also runs after a plain click or a failed drop, so no border or drag cable is
    // left behind.
    ClearBorders();
    m_current->GetStyle().setVisible(false);
    m_dragMode = 0;
}

// Builds the menu of output j, which offers the inputs it can feed. Taking the first parameter is
// sound for a registered output, since loading rejects outputs when there are no parameter values
// to match.
CableMenuModel CableManager::BuildOutputMenu(int j)
{
    CableMenuModel model;
    const std::vector<std::string>& names = GetParamValueNames(m_ids.front());
    if (j >= 0 && j < static_cast<int>(names.size()))
        model.header = names[static_cast<size_t>(j)];
    for (const CableSubMenu& sub : m_inputMenus)
    {
        CableMenuModel::Section section{sub.title, sub.enabled, false, {}};
        // Items are numbered from 10 to keep the low ids free for the commands at the end: input 3
        // gets id 13, and ApplyOutputMenuResult subtracts 10 again.
        for (const CableMenuItem& item : sub.items)
            section.items.push_back({item.index + 10,
                                     GetParameterController(m_ids[static_cast<size_t>(item.index)]).GetDisplayName(),
                                     item.enabled, false});
        model.subMenus.push_back(std::move(section));
    }
    // The command to remove connections is offered only if at least one input is plugged into this
    // output.
    bool plugged = false;
    for (int k = 0; k < static_cast<int>(m_ids.size()); ++k)
        plugged = plugged || GetValueIndex(k) == j;
    if (plugged)
        model.tail.push_back({2, "Remove Connections", true, false});
    return model;
}

// Builds the menu of input k, which offers the outputs. The current one is ticked, and so is the
// submenu that contains it, so the choice can be found without opening each submenu.
CableMenuModel CableManager::BuildInputMenu(int k)
{
    CableMenuModel model;
    IParameterController& controller = GetParameterController(m_ids[static_cast<size_t>(k)]);
    model.header = controller.GetDisplayName();
    const int c = GetValueIndex(k);
    const std::vector<std::string>& names = controller.GetValueNames();
    for (const CableSubMenu& sub : m_outputMenus)
    {
        CableMenuModel::Section section{sub.title, sub.enabled, false, {}};
        for (const CableMenuItem& item : sub.items)
        {
            const bool ticked = item.index == c;
            section.ticked = section.ticked || ticked;
            // The stored indices were checked against the first parameter's values, while the
            // names come from this input's own parameter, so a shorter list gives an empty text.
            const std::string text =
                item.index < static_cast<int>(names.size()) ? names[static_cast<size_t>(item.index)] : std::string();
            section.items.push_back({item.index + 10, text, item.enabled, ticked});
        }
        model.subMenus.push_back(std::move(section));
    }
    const CableInput* input = m_inputs.empty() ? nullptr : m_inputs[static_cast<size_t>(k)];
    const int ownNone = input != nullptr ? input->GetNoneIndex() : -1;
    const int bypass = input != nullptr ? input->GetBypassIndex() : -1;
    // Two none indices matter here: the jack's own decides whether the connection can be removed,
    // and the manager's decides whether the bypass is offered.
    if (c != ownNone)
        model.tail.push_back({2, "Remove Connection", true, false});
    if (bypass != -1 && c == m_noneIndex)
        model.tail.push_back({1, "Bypass Default Connection", true, false});
    return model;
}

// Id 2 unplugs every input whose value is j, since one output can feed several. Ids from 10 plug
// that input into j, and a dismissed menu does nothing.
void CableManager::ApplyOutputMenuResult(int j, int id)
{
    if (id == 2)
    {
        for (int k = 0; k < static_cast<int>(m_ids.size()); ++k)
            if (GetValueIndex(k) == j)
                SetInput(k, m_noneIndex);
    }
    else if (id >= 10)
        SetInput(id - 10, j);
}

// Removing here writes the none index of the jack, whereas drags and the output menu write
// m_noneIndex.
void CableManager::ApplyInputMenuResult(int k, int id)
{
    const CableInput* input = m_inputs.empty() ? nullptr : m_inputs[static_cast<size_t>(k)];
    if (id == 2)
        SetInput(k, input != nullptr ? input->GetNoneIndex() : -1);
    else if (id == 1)
        SetInput(k, input != nullptr ? input->GetBypassIndex() : -1);
    else if (id >= 10)
        SetInput(k, id - 10);
}

void CableManager::onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent& e)
{
    // The left button is left to dragging; only a right click opens a menu.
    if (!e.mods.isRightButtonDown() || c == nullptr)
        return;
    // The menu is built from the values at the time of the click, and the choice is applied to the
    // same jack once the menu closes.
    if (const int j = OutputIndexOf(c); j >= 0)
        ApplyOutputMenuResult(j, menuRunner(BuildOutputMenu(j), *c));
    else if (const int k = InputIndexOf(c); k >= 0)
        ApplyInputMenuResult(k, menuRunner(BuildInputMenu(k), *c));
}

void CableManager::onSmartComponentVisibilityChanged(SmartComponent* c, bool visible)
{
    // Only a jack that is hidden while the manager itself is showing loses its connections. If the
    // whole panel is out of sight, the parameters must keep their values.
    if (visible || !isShowing())
        return;
    if (const int k = InputIndexOf(c); k >= 0)
    {
        SetInput(k, m_noneIndex);
        return;
    }
    auto* output = dynamic_cast<CableOutput*>(c);
    if (output == nullptr || OutputIndexOf(c) < 0 || m_ids.empty())
        return;
    // The output's value index is looked up by name, as it was at loading, and every input holding
    // that value is unplugged.
    const std::vector<std::string>& names = GetParamValueNames(m_ids.front());
    const auto found = std::find(names.begin(), names.end(), output->GetOutTarget());
    if (found == names.end())
        return;
    const int j = static_cast<int>(found - names.begin());
    for (int k = 0; k < static_cast<int>(m_ids.size()); ++k)
        if (GetValueIndex(k) == j)
            SetInput(k, m_noneIndex);
}

} // namespace Tarvel::JuceTarvelLib
