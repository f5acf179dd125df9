/*
 * Builds a pedal board from an XML node and keeps its pictures in step with its parameters. Create
 * turns the attributes into picture names and parameter ids; UpdateAfterChildrenLoading then sorts
 * the loaded children into pedals and effects and prepares a component for each cable the chain
 * could need. After that nothing new is built: UpdateViewFromModel and UpdateChildrenLayout lead
 * to ShowPedalsAndEffects, which shows the chosen children and lets UpdateCables switch cables on
 * and off. A parameter's value index is used directly as an index into the pedal or effect list,
 * so the order of the children matters.
 */
#include "rest/widgets/racks/EffectPedals.h"

#include <algorithm>

#include "CException.h"
#include "CLog.h"
#include "DecimalText.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

constexpr const char* kSource = "jucetarvellib/src/widgets/EffectPedals";
constexpr const char* kWhere = "Tarvel::JuceTarvelLib::EffectPedals::UpdateAfterChildrenLoading";

// The line comes from the caller, because __LINE__ written in here would give the same number for
// every message.
void LogInit(const std::string& message, int line)
{
    TLOG("init", CLog::Error, message << kWhere << line);
}

} // namespace

std::unique_ptr<EffectPedals> EffectPedals::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // A single id is still passed on, but the constructor throws for it, since it needs at least
    // two.
    std::vector<int32_t> ids = params.paramIds;
    if (ids.empty() && params.paramId >= 0)
        ids.push_back(params.paramId);
    // Keeps an absent attribute (nullopt) apart from an empty one; constants are expanded only
    // when the attribute exists.
    auto text = [&](const char* attribute) -> std::optional<std::string> {
        const XmlAttribute* found = GetAttribute(attribute, &node, style);
        if (found == nullptr)
            return std::nullopt;
        return context.ExpandConstants(std::string(ValueOf(*found)));
    };
    EffectPedalsAttributes a;
    const XmlAttribute* slots = GetAttribute("nb-slots", &node, style);
    if (slots == nullptr)
        ThrowRequiredAttribute("nb-slots", {}, kSource, __LINE__);
    // Sets only how many picture names are made. The number of positions comes from the parameter
    // ids, so the two can differ, and the picture look-ups in UpdateAfterChildrenLoading check the
    // list sizes for that reason.
    const int count = DecimalToInt32(context.ExpandConstants(std::string(ValueOf(*slots))));
    const XmlAttribute* width = GetAttribute("slot-width", &node, style);
    if (width == nullptr)
        ThrowRequiredAttribute("slot-width", {}, kSource, __LINE__);
    // The width may be an arithmetic expression over the context's constants; its result is cut to
    // whole pixels.
    a.slotWidth = TruncateToInt32(ArithmeticExpression::Evaluate(ValueOf(*width), context.doubleConstants));
    // One picture serves the in cable of every position, hence the fixed number. Without the
    // attribute the name stays empty.
    if (const auto in = text("cable-in-img-path"))
        a.inImage = *in + "1.png";
    const auto out = text("cable-out-img-path");
    const auto direct = text("cable-direct-out-img-path");
    const auto link = text("cable-link-img-path");
    // File numbers start at 1 and positions at 0, so outImages[k] ends in k + 1. With a count of 3
    // there are out pictures 1 to 3 but link pictures 1 and 2 only, because a link spans at most
    // count - 1 positions.
    for (int k = 1; k <= count; ++k)
    {
        a.outImages.push_back(out.value_or("") + std::to_string(k) + ".png");
        a.directOutImages.push_back(direct.value_or("") + std::to_string(k) + ".png");
        if (k < count)
            a.linkImages.push_back(link.value_or("") + std::to_string(k) + ".png");
    }
    a.noStompImage = text("cable-nostomp-img-path").value_or("") + ".png";
    a.noStompDirectImage = text("cable-nostomp-direct-img-path").value_or("") + ".png";
    return std::make_unique<EffectPedals>(name, context.parameterControllerGenerator, ids, a);
}

// Until UpdateAfterChildrenLoading runs, m_slotFraction holds the slot width in pixels, not a
// fraction. The route id takes no position on the board, so 6 ids give 5 positions: the pedal and
// four effects.
EffectPedals::EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds, const EffectPedalsAttributes& attributes)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_slotFraction(static_cast<float>(attributes.slotWidth))
    , m_positionCount(static_cast<int>(paramIds.size()) - 1)
    , m_attributes(attributes)
    , m_noStomp(std::make_unique<SmartComponent>("No Stomp Cable"))
    , m_noStompDirect(std::make_unique<SmartComponent>("No Stomp Direct Cable"))
{
    // The route and the pedal parameters come first: a board needs both.
    if (paramIds.size() < 2)
        throw CException("EffectPedals - the board needs a route and a pedal parameter", kSource, __LINE__);
    m_routeId = paramIds[0];
    m_pedalId = paramIds[1];
    m_slotIds.assign(paramIds.begin() + 2, paramIds.end());
}

// The cables are members and die before the SmartComponent base does, so they are taken off its
// child list first. Entries can be null where a picture was missing.
EffectPedals::~EffectPedals()
{
    for (auto* list : {&m_inCables, &m_outCables, &m_directOutCables})
        for (auto& cable : *list)
            if (cable != nullptr)
                RemoveSmartChild(cable.get());
    for (auto& row : m_linkCables)
        for (auto& cable : row)
            if (cable != nullptr)
                RemoveSmartChild(cable.get());
    for (SmartComponent* cable : {m_noStomp.get(), m_noStompDirect.get()})
        RemoveSmartChild(cable);
}

int EffectPedals::ValueIndex(int32_t id)
{
    return GetParameterController(id).GetValueIndex();
}

// Returns a component even when the picture fails to load; callers must test w and h for 0 before
// placing it. The component has no bounds and no parent yet.
std::unique_ptr<SmartComponent> EffectPedals::MakeCable(const std::string& name, const std::string& image, int& w,
                                                        int& h)
{
    auto cable = std::make_unique<SmartComponent>(name);
    w = h = 0;
    // Without a loadable image w and h stay 0.
    if (!cable->SetImageAttribute("bg-image", image, true) || !cable->GetImageSizeFromAttribute("bg-image", w, h))
        w = h = 0;
    return cable;
}

// A z-order of -1 puts the cable in front of its siblings and 0 behind them. Pedals and effects
// are set always on top, so even a front cable stays below them. The cable is left visible until
// UpdateCables next decides. Ownership stays with the caller's unique_ptr.
void EffectPedals::Place(SmartComponent& cable, int x, int y, int w, int h, bool front)
{
    cable.setBounds(x, y, w, h);
    AddSmartChild(&cable);
    addAndMakeVisible(&cable, front ? -1 : 0);
}

// Must run once: it converts m_slotFraction in place and appends to the child lists, so a second
// run would divide the width again and list every child twice. The cables are added after the loop
// over the children, so that loop never sees them.
void EffectPedals::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        SmartComponent* child = GetSmartChild(static_cast<int>(i));
        if (child == nullptr)
            continue;
        // "Pedal" is tested first, so a name containing both words counts as a pedal. Children
        // with neither word are hidden too and stay hidden, as nothing here shows them again.
        const std::string childName = child->getName().toStdString();
        if (childName.find("Pedal") != std::string::npos)
            m_pedals.push_back(child);
        else if (childName.find("Effect") != std::string::npos)
            m_effects.push_back(child);
        child->setVisible(false);
        child->setAlwaysOnTop(true);
    }
    const int boardWidth = getWidth();
    // From here on this is a real fraction: a 120 pixel slot on a 1200 pixel board gives 0.1. A
    // board without width gets 0 instead of a division by zero.
    m_slotFraction = boardWidth > 0 ? m_slotFraction / static_cast<float>(boardWidth) : 0.0f;
    m_linkCables.clear();
    m_linkCables.resize(static_cast<size_t>(std::max(0, m_positionCount - 1)));
    if (m_pedals.empty())
    {
        // The cables are laid out from the first pedal's bounds, so without a pedal none is built
        // or attached. UpdateCables copes with that through its bounds and parent checks.
        LogInit("The list of pedals is empty ", __LINE__);
        return;
    }
    const float W = static_cast<float>(boardWidth);
    // The slot width in pixels again; the offsets below are parts of it. R and T are the right and
    // top edges of the first pedal.
    const int s = static_cast<int>(W * m_slotFraction);
    const int R = m_pedals.front()->getRight();
    const int T = m_pedals.front()->getY();
    const auto count = static_cast<size_t>(std::max(0, m_positionCount));
    m_inCables.resize(count);
    m_outCables.resize(count);
    m_directOutCables.resize(count);
    for (int k = 0; k < m_positionCount; ++k)
    {
        const auto uk = static_cast<size_t>(k);
        int iw = 0;
        int ih = 0;
        m_inCables[uk] = MakeCable("In Cable " + std::to_string(k), m_attributes.inImage, iw, ih);
        // A position without an in picture gets no link or out cables either. Its entries stay
        // null and its link row empty, so the look-ups in UpdateCables find nothing there.
        if (iw == 0 && ih == 0)
        {
            LogInit("There is no background image for the IN cable " + m_attributes.inImage, __LINE__);
            m_inCables[uk].reset();
            continue;
        }
        // Starts at the left edge of slot k and is aligned by its bottom edge, which lies s / 6
        // below the pedal's top. With s = 120, T = 100 and a picture 80 high, y is 20 + 100 - 80 =
        // 40 and the bottom is at 120.
        Place(*m_inCables[uk], static_cast<int>(W * m_slotFraction * static_cast<float>(k)), s / 6 + T - ih, iw, ih,
              true);
        // Row k holds the links from position k to every later one: entry i leads to position k +
        // 1 + i. The picture depends only on the distance, so links 0 to 2 and 1 to 3 both use
        // linkImages[1]. The last position has no row.
        if (uk < m_linkCables.size())
            for (int i = 0; k + 1 + i < m_positionCount; ++i)
            {
                const std::string image = static_cast<size_t>(i) < m_attributes.linkImages.size()
                                              ? m_attributes.linkImages[static_cast<size_t>(i)]
                                              : std::string();
                int lw = 0;
                int lh = 0;
                auto link =
                    MakeCable("Link Cable " + std::to_string(k) + " to " + std::to_string(k + 1 + i), image, lw, lh);
                if (lw == 0 && lh == 0)
                    LogInit("There is no background image for the link cable " + image, __LINE__);
                else
                    Place(*link,
                          static_cast<int>(W * m_slotFraction * static_cast<float>(k) + static_cast<float>(R - s / 2)),
                          T - s / 4, lw, lh, true);
                // Stored even when its picture is missing, since dropping it would shift the later
                // entries and break the index made from the distance.
                m_linkCables[uk].push_back(std::move(link));
            }
        const std::string outImage = uk < m_attributes.outImages.size() ? m_attributes.outImages[uk] : std::string();
        int ow = 0;
        int oh = 0;
        auto out = MakeCable("Out Cable " + std::to_string(k), outImage, ow, oh);
        if (ow == 0 && oh == 0)
        {
            LogInit("There is no background image for the out cable " + outImage, __LINE__);
            continue;
        }
        // The place does not depend on k; only the picture differs from one position to the next.
        Place(*out, R - s / 2, T - s / 3 - 12, ow + 20, oh + 10, true);
        m_outCables[uk] = std::move(out);
        const std::string directImage =
            uk < m_attributes.directOutImages.size() ? m_attributes.directOutImages[uk] : std::string();
        int dw = 0;
        int dh = 0;
        auto direct = MakeCable("Out Cable " + std::to_string(k), directImage, dw, dh);
        if (dw == 0 && dh == 0)
        {
            LogInit("There is no background image for the direct out cable " + directImage, __LINE__);
            continue;
        }
        Place(*direct, R - s / 2, T - s / 3 - 12, ow + 20, oh + 10, false);
        m_directOutCables[uk] = std::move(direct);
    }
    int nw = 0;
    int nh = 0;
    // With s = 120 the left edge is 240 + 40 + 128 = 408 and the top is 48 + 8 = 56. If the
    // picture is missing the component never gets a parent, which UpdateCables tests before
    // showing it.
    if (m_noStomp->SetImageAttribute("bg-image", m_attributes.noStompImage, true) &&
        m_noStomp->GetImageSizeFromAttribute("bg-image", nw, nh))
        Place(*m_noStomp, static_cast<int>(2.0f * W * m_slotFraction + static_cast<float>(s / 3)) + 128,
              (2 * s) / 5 + 8, nw + 20, nh + 10, false);
    else
        LogInit("There is no background image for the no stomp cable " + m_attributes.noStompImage, __LINE__);
    if (m_noStompDirect->SetImageAttribute("bg-image", m_attributes.noStompDirectImage, true) &&
        m_noStompDirect->GetImageSizeFromAttribute("bg-image", nw, nh))
        Place(*m_noStompDirect, static_cast<int>(2.0f * W * m_slotFraction + 30.0f) + 128, (2 * s) / 5 + 8, nw + 20,
              nh + 10, false);
    else
        LogInit("There is no background image for the no stomp direct cable " + m_attributes.noStompDirectImage,
                __LINE__);
}

// The lists are empty until the children have been collected. A layout before that must not place
// anything, because m_slotFraction would still be in pixels.
void EffectPedals::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (!m_pedals.empty() && !m_effects.empty())
        ShowPedalsAndEffects();
}

// An effect can stand in one slot only. When a slot takes a value another slot already has, the
// other is written to 0: with slots at 3, 0, 5, setting the second to 3 clears the first. Changes
// of the route or the pedal only refresh the view.
void EffectPedals::UpdateViewFromModel(int32_t id)
{
    const auto slot = std::find(m_slotIds.begin(), m_slotIds.end(), id);
    if (slot != m_slotIds.end())
    {
        const int v = ValueIndex(id);
        for (int32_t other : m_slotIds)
            if (other != id && ValueIndex(other) == v)
                SetParamValue(other, 0.0f, false);
    }
    ShowPedalsAndEffects();
}

// Hides everything first and then shows what the parameters choose, so the result does not depend
// on the previous state. Values outside a list show nothing.
void EffectPedals::ShowPedalsAndEffects()
{
    for (SmartComponent* pedal : m_pedals)
        pedal->setVisible(false);
    if (!m_pedals.empty())
    {
        const int v = ValueIndex(m_pedalId);
        if (v >= 0 && v < static_cast<int>(m_pedals.size()))
            m_pedals[static_cast<size_t>(v)]->setVisible(true);
    }
    for (SmartComponent* effectView : m_effects)
        effectView->setVisible(false);
    const float W = static_cast<float>(getWidth());
    for (size_t p = 0; p < m_slotIds.size(); ++p)
    {
        const int v = ValueIndex(m_slotIds[p]);
        if (v < 0 || v >= static_cast<int>(m_effects.size()))
            continue;
        SmartComponent& effectView = *m_effects[static_cast<size_t>(v)];
        // Slot p stands at position p + 1 because position 0 belongs to the pedal. On a 1200 pixel
        // board with a fraction of 0.1, slot 1 goes to 240 + 10 = 250. The y of the effect is
        // kept.
        effectView.setTopLeftPosition(static_cast<int>(W * m_slotFraction * static_cast<float>(p + 1)) + 10,
                                      effectView.getY());
        effectView.setVisible(true);
    }
    UpdateCables();
    repaint();
}

// Value 0 means an inactive position. Positions are collected in ascending order, so the front of
// m_active is where the signal enters and the back is where it leaves. With the pedal at 0 and
// slots at 2, 0, 4, m_active is {1, 3}: in cable 1, the link from 1 to 3 and out cable 3 are
// shown.
void EffectPedals::UpdateCables()
{
    m_active.clear();
    if (ValueIndex(m_pedalId) != 0)
        m_active.push_back(0);
    for (size_t p = 0; p < m_slotIds.size(); ++p)
        if (ValueIndex(m_slotIds[p]) != 0)
            m_active.push_back(static_cast<int>(p + 1));
    for (auto* list : {&m_inCables, &m_outCables, &m_directOutCables})
        for (auto& cable : *list)
            if (cable != nullptr)
                cable->setVisible(false);
    for (auto& row : m_linkCables)
        for (auto& cable : row)
            if (cable != nullptr)
                cable->setVisible(false);
    m_noStomp->setVisible(false);
    m_noStompDirect->setVisible(false);
    const bool routed = ValueIndex(m_routeId) != 0;
    // Every look-up stays inside its list: a cable that was not built shows nothing.
    auto show = [](std::vector<std::unique_ptr<SmartComponent>>& list, int index) {
        if (index >= 0 && index < static_cast<int>(list.size()) && list[static_cast<size_t>(index)] != nullptr)
            list[static_cast<size_t>(index)]->setVisible(true);
    };
    if (m_active.empty())
    {
        SmartComponent& cable = routed ? *m_noStomp : *m_noStompDirect;
        // True only if the picture loaded and the cable was placed; otherwise an empty chain shows
        // no cable.
        if (cable.getParentComponent() == this)
        {
            cable.setVisible(true);
            cable.toBack();
        }
        return;
    }
    show(m_inCables, m_active.front());
    for (size_t i = 0; i + 1 < m_active.size(); ++i)
    {
        const int a = m_active[i];
        const int b = m_active[i + 1];
        // b is greater than a, so the index is never negative: neighbours give 0, and 1 to 3 gives
        // 3 - 1 - 1 = 1, matching the order in which the row was filled.
        if (a >= 0 && a < static_cast<int>(m_linkCables.size()))
            show(m_linkCables[static_cast<size_t>(a)], b - a - 1);
    }
    show(routed ? m_outCables : m_directOutCables, m_active.back());
}

// Visibility is the component's own flag, so a link without a picture can be listed although it is
// not on the board; "(detached)" marks such a cable.
std::vector<std::string> EffectPedals::VisibleCables() const
{
    std::vector<std::string> names;
    auto add = [&names](const SmartComponent* cable) {
        if (cable != nullptr && cable->isVisible())
            names.push_back(cable->getName().toStdString() + (cable->getParentComponent() ? "" : " (detached)"));
    };
    for (const auto* list : {&m_inCables, &m_outCables})
        for (const auto& cable : *list)
            add(cable.get());
    for (const auto& row : m_linkCables)
        for (const auto& cable : row)
            add(cable.get());
    // Direct cables are created with the same names as the out cables, so the prefix is what tells
    // them apart.
    for (const auto& cable : m_directOutCables)
        if (cable != nullptr && cable->isVisible())
            names.push_back("Direct " + cable->getName().toStdString());
    add(m_noStomp.get());
    add(m_noStompDirect.get());
    return names;
}

} // namespace Tarvel::JuceTarvelLib
