// Smart component: construction, child records, visibility, alpha, image attributes,
// attribute setting by name and the accessibility handler.

#include "core/component/SmartComponentSignals.h"
#include "JuceText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "CException.h"
#include "CLog.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/graphics/BaseLookAndFeel.h"
#include "core/component/IComponentFX.h"
#include "core/component/HoverPass.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// The signals store is made here and lives until the destructor resets it, which is why
// SignalsStore can dereference it without a test.
SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(Tarvel::ToJuceString(name))
    , TDrawable(name)
    , m_builtInSignals(std::make_unique<BuiltInSignals>())
{
    SetRepaintOnMouseActivity(false);
    TDrawable::SetRepaintHandler(this);
}

SmartComponent::~SmartComponent()
{
    // The list is emptied into a local copy first, so a listener that unregisters itself from its
    // callback cannot disturb this loop.
    const auto listeners = std::exchange(m_listeners, {});
    for (ISmartComponentListener* listener : listeners)
    {
        listener->onSmartComponentDeleted(this);
        listener->ForgetComponent(this);
    }
    // JUCE keeps only a plain pointer to a look-and-feel, so ours must be detached before the
    // member that owns it is destroyed. The comparison leaves a look-and-feel set by someone else,
    // or inherited from a parent, alone.
    if (m_ownLookAndFeel != nullptr && &getLookAndFeel() == m_ownLookAndFeel.get())
        setLookAndFeel(nullptr);
    m_viewControlled = nullptr;
    // From here on nothing may emit through SignalsStore, as the store is gone.
    m_builtInSignals.reset();
    // Children first, while this component still exists as their JUCE parent.
    m_childByName.clear();
    // The name table and the position index hold plain pointers to the children, so they are
    // dropped or marked stale before the children are deleted.
    m_recordIndexStale = true;
    m_children.clear();
}

// State drawables are made on first use, so a component pays only for the states it touches.
TDrawable& SmartComponent::StateDrawable(std::unique_ptr<TDrawable>& drawable)
{
    if (drawable == nullptr)
    {
        drawable = std::make_unique<TDrawable>();
        drawable->SetParent(this);
    }
    return *drawable;
}

const TDrawable& SmartComponent::ReadStateDrawable(const std::unique_ptr<TDrawable>& drawable) const
{
    // Even a read through a const component creates the drawable when it is missing, so callers
    // always get a valid reference.
    return const_cast<SmartComponent*>(this)->StateDrawable(const_cast<std::unique_ptr<TDrawable>&>(drawable));
}

SmartComponent::BuiltInSignals& SmartComponent::SignalsStore()
{
    return *m_builtInSignals;
}

void SmartComponent::EmitComponentChanged()
{
    EmitIfCreated(m_builtInSignals->componentChanged, getName().toStdString());
}

// Plain JUCE components between this one and its nearest smart ancestor are stepped over.
SmartComponent* SmartComponent::FindSmartParent() const
{
    for (juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(p))
            return smart;
    return nullptr;
}

// ---- Child records ---------------------------------------------------------------------------

namespace
{
// A tally of the work done by record look-ups, shared by all components. Relaxed ordering is
// enough because no other data depends on it.
std::atomic<uint64_t> g_childRecordSteps{0};
} // namespace

uint64_t SmartComponent::ChildRecordSteps()
{
    return g_childRecordSteps.load(std::memory_order_relaxed);
}

void SmartComponent::CountChildRecordSteps(size_t steps)
{
    g_childRecordSteps.fetch_add(steps, std::memory_order_relaxed);
}

// Looks through this component's own children by name, then goes depth first: the whole subtree of
// the first child is searched before the second child, so a deep match there wins over a shallow
// one further on. owner receives the component whose records hold the match and is left untouched
// when nothing is found.
SmartComponent* SmartComponent::FindChild(const std::string& name, bool recursive, SmartComponent** owner)
{
    if (const auto it = m_childByName.find(name); it != m_childByName.end())
    {
        *owner = this;
        return it->second;
    }
    if (recursive)
    {
        for (ChildRecord& record : m_children)
        {
            CountChildRecordSteps(1);
            if (record.child != nullptr)
                if (SmartComponent* found = record.child->FindChild(name, true, owner))
                    return found;
        }
    }
    return nullptr;
}

void SmartComponent::LogChildNotFound(const std::string& name, bool recursive) const
{
    TLOG("gui", CLog::Info,
         "Child " << name << " not found for component " << getName()
                  << " - recursive search : " << (recursive ? 1 : 0));
}

SmartComponent* SmartComponent::GetFirstChildNamed(const std::string& name) const
{
    const auto it = m_childByName.find(name);
    return it != m_childByName.end() ? it->second : nullptr;
}

// Only a depth of 0 logs a miss; any other value makes the search silent.
SmartComponent* SmartComponent::GetChild(const std::string& name, bool recursive, int depth)
{
    SmartComponent* owner = nullptr;
    SmartComponent* found = FindChild(name, recursive, &owner);
    if (found == nullptr && depth == 0)
        LogChildNotFound(name, recursive);
    return found;
}

// For children the caller cannot do without: a miss is logged by GetChild, then thrown, with
// message in place of the default text unless it is empty.
SmartComponent& SmartComponent::GetRequiredChild(const std::string& name, bool recursive, const std::string& message)
{
    if (SmartComponent* child = GetChild(name, recursive, 0))
        return *child;
    throw CException(message.empty() ? "[SmartComponent] Mandatory child " + name + " not found" : message,
                     "Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent::GetRequiredChild", 987);
}

void SmartComponent::ThrowWrongChildType(const std::string& name)
{
    throw CException("[SmartComponent] Mandatory child " + name + " was found but didn't have the expected type",
                     "Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent::GetRequiredChildAs", 428);
}

// Hands ownership of the child to the caller and detaches it from JUCE as well. In a recursive
// search the child may belong to a deeper component, so the records and the JUCE parent changed
// are those of owner, not of this.
std::unique_ptr<SmartComponent> SmartComponent::TakeChild(const std::string& name, bool recursive, int depth)
{
    SmartComponent* owner = nullptr;
    SmartComponent* found = FindChild(name, recursive, &owner);
    if (found == nullptr)
    {
        if (depth == 0)
            LogChildNotFound(name, recursive);
        return nullptr;
    }
    auto& records = owner->m_children;
    const auto it = std::find_if(records.begin(), records.end(), [found](const ChildRecord& r) {
        CountChildRecordSteps(1);
        return r.child.get() == found;
    });
    // Moved out before the record is erased, otherwise erasing the record would delete the child.
    std::unique_ptr<SmartComponent> child = std::move(it->child);
    owner->EraseChildRecord(it, found);
    owner->removeChildComponent(child.get());
    return child;
}

// Null for an index out of range, and also for a record whose child has already been released or
// reset.
SmartComponent* SmartComponent::GetSmartChild(int index) const
{
    CountChildRecordSteps(1);
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        return nullptr;
    return m_children[static_cast<size_t>(index)].child.get();
}

// Finds a record through a map from child pointer to position, rebuilt only when a removal has
// shifted the positions. The result points into the vector, so it holds only until a child is
// added or removed.
const SmartComponent::ChildRecord* SmartComponent::GetChildRecord(const SmartComponent* child) const
{
    if (m_recordIndexStale)
    {
        m_recordIndex.clear();
        CountChildRecordSteps(m_children.size());
        for (size_t i = 0; i < m_children.size(); ++i)
            if (m_children[i].child != nullptr)
                m_recordIndex.emplace(m_children[i].child.get(), i);
        m_recordIndexStale = false;
    }
    CountChildRecordSteps(1);
    const auto found = m_recordIndex.find(child);
    // A record whose child is being deleted holds none any more.
    if (found == m_recordIndex.end() || m_children[found->second].child.get() != child)
        return nullptr;
    return &m_children[found->second];
}

// Takes ownership of child and records its place, in pixels and as fractions of this component's
// size: a child 50 wide in a parent 200 wide gets a relW of 0.25. The fractions mean something
// only if this component already has its size. Adding the child to the JUCE hierarchy is not done
// here.
void SmartComponent::AddSmartChild(SmartComponent* child)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::Rectangle<int> b = child->getBounds();
    // Fractions in single precision, the reciprocal first, as the records always were.
    const float invW = 1.0f / static_cast<float>(getWidth());
    const float invH = 1.0f / static_cast<float>(getHeight());
    ChildRecord record;
    // The name is copied now; renaming the child later changes neither the record nor the name
    // table.
    record.name = child->getName().toStdString();
    record.child.reset(child);
    record.relX = static_cast<float>(b.getX()) * invW;
    record.relY = static_cast<float>(b.getY()) * invH;
    record.relW = static_cast<float>(b.getWidth()) * invW;
    record.relH = static_cast<float>(b.getHeight()) * invH;
    record.absX = b.getX();
    record.absY = b.getY();
    record.absW = b.getWidth();
    record.absH = b.getHeight();
    m_lastChildName = record.name;
    // emplace keeps an existing entry, so among children of the same name the look-up gives the
    // one added first. EraseChildRecord relies on this.
    m_childByName.emplace(record.name, child);
    m_children.push_back(std::move(record));
    // A child added at the end shifts no other position, so an index that is up to date can be
    // extended instead of rebuilt.
    if (!m_recordIndexStale)
        m_recordIndex.emplace(child, m_children.size() - 1);
    ++m_childRecordsVersion;
}

// Erases one record and keeps the name table, the index and the version in step. The caller must
// have moved or released the child beforehand if it is to survive; child is used here only for
// comparison.
void SmartComponent::EraseChildRecord(std::vector<ChildRecord>::iterator record, const SmartComponent* child)
{
    const auto indexed = m_childByName.find(record->name);
    const bool wasIndexed = indexed != m_childByName.end() && indexed->second == child;
    // Copied because the record, and its name with it, is gone after the erase.
    const std::string name = record->name;
    const size_t position = static_cast<size_t>(record - m_children.begin());
    m_children.erase(record);
    m_recordIndexStale = true;
    ++m_childRecordsVersion;
    if (!wasIndexed)
        return;
    // The next child of that name (they follow the removed one) takes its place.
    m_childByName.erase(indexed);
    // With children "a", "b", "a", removing the first starts the scan at position 0 and finds the
    // other "a" at 1. Earlier records need no look, since the removed child was the first of its
    // name.
    for (size_t i = position; i < m_children.size(); ++i)
    {
        CountChildRecordSteps(1);
        if (m_children[i].name == name)
        {
            m_childByName.emplace(name, m_children[i].child.get());
            break;
        }
    }
}

// Gives up ownership without deleting: the caller, who already has the pointer, must now own the
// child. The JUCE hierarchy is not changed, and a child without a record is ignored.
void SmartComponent::RemoveSmartChild(SmartComponent* child)
{
    const auto it = std::find_if(m_children.begin(), m_children.end(), [child](const ChildRecord& r) {
        CountChildRecordSteps(1);
        return r.child.get() == child;
    });
    if (it == m_children.end())
        return;
    (void)it->child.release();
    EraseChildRecord(it, child);
}

// Searches direct children only and returns a plain pointer that the caller must delete or hand
// on. Unlike TakeChild, it leaves the child in its JUCE parent.
SmartComponent* SmartComponent::ReleaseSmartChild(const std::string& name)
{
    const auto it = std::find_if(m_children.begin(), m_children.end(), [&name](const ChildRecord& r) {
        CountChildRecordSteps(1);
        return r.name == name;
    });
    if (it == m_children.end())
        return nullptr;
    SmartComponent* child = it->child.release();
    EraseChildRecord(it, child);
    return child;
}

void SmartComponent::DeleteSmartChild(SmartComponent* child)
{
    const auto it = std::find_if(m_children.begin(), m_children.end(), [child](const ChildRecord& r) {
        CountChildRecordSteps(1);
        return r.child.get() == child;
    });
    if (it == m_children.end())
        return;
    // The child is destroyed at the end of the function, after its record has gone, so whatever
    // its destructor triggers finds the tables already in order.
    std::unique_ptr<SmartComponent> owned = std::move(it->child);
    EraseChildRecord(it, child);
}

void SmartComponent::DeleteAllSmartChildren()
{
    // Deleted one at a time with the vector still whole: reset empties the pointer before it
    // deletes, so a look-up made meanwhile meets a null child, which the loops over the records
    // skip.
    for (ChildRecord& record : m_children)
        record.child.reset();
    m_children.clear();
    m_recordIndex.clear();
    // An empty index is right for an empty list, so no rebuild is needed.
    m_recordIndexStale = false;
    ++m_childRecordsVersion;
    m_childByName.clear();
}

// ---- Visibility, enablement, alpha ------------------------------------------------------------

void SmartComponent::setVisible(bool visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool wasVisible = isVisible();
    // Stored before the listeners are asked, so the wish is remembered even when one of them
    // refuses.
    m_requestedVisible = visible;
    // A listener may delete this component from its callback; the pointer then turns null and no
    // member may be touched.
    juce::Component::SafePointer<SmartComponent> self(this);
    bool allowed = true;
    ForEachListener([&](ISmartComponentListener* l) {
        // One refusal is enough, and a later listener that agrees does not undo it.
        if (!l->onSmartComponentVisibilityChangeRequested(this, visible))
            allowed = false;
    });
    if (self == nullptr)
        return;
    if (allowed)
    {
        juce::Component::setVisible(visible);
        // Listeners get the state on screen, not the flag: a component made visible inside a
        // hidden parent reports false.
        NotifyVisibilityChanged(isShowing());
        for (ChildRecord& record : m_children)
            if (record.child != nullptr)
                record.child->visibilityChanged();
    }
    // isVisible and isNotVisible go out at every call, the two switchTo signals only when the
    // request differs from the visibility before the call.
    BuiltInSignals& s = SignalsStore();
    EmitIfCreated(s.visibilityChanged, visible ? 1 : 0);
    if (visible)
    {
        EmitIfCreated(s.isVisible);
        if (!wasVisible)
            EmitIfCreated(s.switchToVisible);
    }
    else
    {
        EmitIfCreated(s.isNotVisible);
        if (wasVisible)
            EmitIfCreated(s.switchToNotVisible);
    }
}

// Passes the state down the tree before sending this component's own signal. Children that are
// hidden themselves are left out with everything below them, because what happens to an ancestor
// does not change whether they show.
void SmartComponent::NotifyVisibilityChanged(bool showing)
{
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentVisibilityChanged(this, showing); });
    for (ChildRecord& record : m_children)
        if (record.child != nullptr && record.child->isVisible())
            record.child->NotifyVisibilityChanged(showing);
    EmitIfCreated(SignalsStore().isShown, showing ? 1 : 0);
}

void SmartComponent::SetVisibleIfPositive(int value)
{
    if (value >= 1)
        Show();
    else
        Hide();
}

void SmartComponent::SetHiddenIfPositive(int value)
{
    if (value >= 1)
        Hide();
    else
        Show();
}

void SmartComponent::enablementChanged()
{
    EmitIfCreated(SignalsStore().enablementChanged, isEnabled() ? 1 : 0);
    repaint();
}

// Works in 256 steps, and calls setAlpha only when the step changes. 0.5 gives 127.5, rounded to
// 128, so the alpha set is about 0.502; values outside 0 to 1 are clamped. Children get the same
// alpha as asked for, not a product with this one, and are visited even when this component's step
// stays the same.
void SmartComponent::SetAlpha(float alpha, bool recursive)
{
    const int level = std::clamp(static_cast<int>(std::lround(alpha * 255.0f)), 0, 255);
    const float newAlpha = static_cast<float>(level) / 255.0f;
    if (static_cast<int>(std::lround(getAlpha() * 255.0f)) != level)
        setAlpha(newAlpha); // runs alphaChanged
    if (recursive)
        for (ChildRecord& record : m_children)
            if (record.child != nullptr)
                record.child->SetAlpha(alpha, true);
}

namespace
{
// The paint pass under way (0: none), and the one component whose hover it has asked.
uint64_t g_hoverPass = 0;
// Only ever counts up, so an answer remembered in an earlier pass carries another number and
// cannot be taken for a current one.
uint64_t g_passesMade = 0;
struct HoverAsked
{
    uint64_t pass = 0;
    const SmartComponent* component = nullptr;
    bool hovered = false;
} g_hoverAsked;
} // namespace

// Passes may nest: only the outermost one takes a number and, when destroyed, ends the pass. Inner
// ones join it.
ScopedHoverPass::ScopedHoverPass()
    : m_outer(g_hoverPass == 0)
{
    if (m_outer)
        g_hoverPass = ++g_passesMade;
}

// Starts a pass with the hover of one component already known. Inside another pass the given
// answer is ignored and the remembered one stays.
ScopedHoverPass::ScopedHoverPass(const SmartComponent& component, bool hovered)
    : ScopedHoverPass()
{
    if (m_outer)
        g_hoverAsked = {g_hoverPass, &component, hovered};
}

ScopedHoverPass::~ScopedHoverPass()
{
    if (m_outer)
        g_hoverPass = 0;
}

// A forced hover wins over the mouse. Only this very component counts, not its children, because
// the mouse source must name it and isMouseOver is asked without them.
bool SmartComponent::IsHovered() const
{
    if (m_forcedHover)
        return true;
    // The mouse is over this component only if a mouse source has it under the mouse. Asking
    // that first spares juce::Component::isMouseOver, which locks the message manager's thread
    // id on every call, for the many components a look or a layout pass asks about.
    for (const juce::MouseInputSource& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this)
        {
            // Within one pass the first answer is reused, so everything painted in that pass sees
            // the same hover state. Outside a pass the number is 0 and JUCE is asked each time.
            if (g_hoverPass != 0 && g_hoverAsked.pass == g_hoverPass && g_hoverAsked.component == this)
                return g_hoverAsked.hovered;
            const bool hovered = isMouseOver(false);
            // There is a single slot, so asking about another component under a mouse source
            // replaces this answer.
            if (g_hoverPass != 0)
                g_hoverAsked = {g_hoverPass, this, hovered};
            return hovered;
        }
    return false;
}

void SmartComponent::SetURL(const std::string& url)
{
    m_url = url;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

// The old look-and-feel is detached before the assignment destroys it, since JUCE would be left
// with a dangling pointer. Passing null returns the component to the look-and-feel it inherits.
void SmartComponent::SetOwnLookAndFeel(std::unique_ptr<BaseLookAndFeel> owned)
{
    if (m_ownLookAndFeel != nullptr && &getLookAndFeel() == m_ownLookAndFeel.get())
        setLookAndFeel(nullptr);
    m_ownLookAndFeel = std::move(owned);
    setLookAndFeel(m_ownLookAndFeel.get());
}

// ---- Image attributes --------------------------------------------------------------------------

bool SmartComponent::SetImageAttribute(const std::string& name, const std::string& file, bool searchFlag)
{
    if (file.empty())
        return false;
    // The marker is stored as it is, without a path look-up; the image getters recognise it and
    // return no image.
    if (file == NoImage)
    {
        m_imageAttributes[name] = file;
        return true;
    }
    std::string path;
    // The flag asks for the resource folders to be searched, which the manager always does.
    (void)searchFlag;
    // On failure the attribute keeps its earlier value.
    if (!TarvelImageManager::GetInstance()->ResolveImageStripPath(file, path, false, false))
        return false;
    m_imageAttributes[name] = path;
    return true;
}

// Unlike SetImageAttribute, this has the manager reload the strip and gives the NoImage marker no
// special treatment.
bool SmartComponent::LoadImageStripAttribute(const std::string& name, const std::string& file)
{
    if (file.empty())
        return false;
    std::string path;
    TarvelImageManager& manager = *TarvelImageManager::GetInstance();
    if (!manager.ResolveImageStripPath(file, path, true, false))
        return false;
    manager.ReloadImageStrip(path);
    m_imageAttributes[name] = path;
    return true;
}

std::string SmartComponent::GetStringAttribute(const std::string& name) const
{
    const auto it = m_imageAttributes.find(name);
    return it != m_imageAttributes.end() ? it->second : std::string();
}

// Asks the manager for the image first and loads it only if the answer is not valid. A missing
// attribute and the NoImage marker both give a null image.
juce::Image SmartComponent::GetImageAttribute(const std::string& name) const
{
    const std::string path = GetStringAttribute(name);
    if (path.empty() || path == NoImage)
        return {};
    TarvelImageManager& manager = *TarvelImageManager::GetInstance();
    juce::Image image = manager.GetImage(path);
    if (!image.isValid())
        image = manager.LoadImage(path);
    return image;
}

// width and height are written only on success, so a caller's defaults survive a false.
bool SmartComponent::GetImageSizeFromAttribute(const std::string& name, int& width, int& height) const
{
    const std::string path = GetStringAttribute(name);
    if (path.empty() || path == NoImage)
        return false;
    int32_t w = 0, h = 0;
    if (!TarvelImageManager::GetInstance()->GetImageSize(path, w, h, true))
        return false;
    width = w;
    height = h;
    return true;
}

// Like GetImageSizeFromAttribute, but the size is that of one of the frameCount frames of the
// strip.
bool SmartComponent::GetImageStripFrameSize(const std::string& name, int frameCount, int& width, int& height) const
{
    const std::string path = GetStringAttribute(name);
    if (path.empty() || path == NoImage)
        return false;
    int32_t w = 0, h = 0;
    if (!TarvelImageManager::GetInstance()->GetStripFrameSize(path, frameCount, w, h))
        return false;
    width = w;
    height = h;
    return true;
}

juce::Image SmartComponent::GetImageStripFrame(const std::string& name, int index) const
{
    const std::string path = GetStringAttribute(name);
    if (path.empty() || path == NoImage)
        return {};
    return TarvelImageManager::GetInstance()->GetImageFromStrip(path, index);
}

bool SmartComponent::SetBackgroundImage(const std::string& file)
{
    // Both states show the same file. If it cannot be resolved, the hover image is left alone too.
    if (!SetImageAttribute("bg-image", file, true))
        return false;
    return SetImageAttribute("bg-image-hover", file, true);
}

// ---- Attributes by name ------------------------------------------------------------------------

std::string SmartComponent::AttributeNameFromSlotName(const std::string& slotName)
{
    // Plain ASCII tests, so the result does not depend on the locale.
    const auto isCapital = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto lower = [](char c) { return static_cast<char>(c - 'A' + 'a'); };
    std::string out;
    out.reserve(slotName.size() + 4);
    for (size_t i = 0; i < slotName.size(); ++i)
    {
        const char c = slotName[i];
        if (!isCapital(c))
        {
            out += c;
            continue;
        }
        if (i == 0)
        {
            out += lower(c);
            continue;
        }
        // A capital starts a new word when it follows a non-capital, or when it ends a run of
        // capitals and a non-capital follows. "BackgroundColor" becomes "background-color" and
        // "setURLText" becomes "set-url-text". A digit counts as a non-capital, so "ABC1" becomes
        // "ab-c1".
        const bool previousCapital = isCapital(slotName[i - 1]);
        const bool nextIsNonCapital = i + 1 < slotName.size() && !isCapital(slotName[i + 1]);
        if (!previousCapital || nextIsNonCapital)
            out += '-';
        out += lower(c);
    }
    return out;
}

// The common end of the SetAttributeByName overloads. An unknown name, a read-only attribute and a
// refused value are logged with the slot's name and otherwise ignored, so a bad connection does
// not stop the caller.
void SmartComponent::SetAttributeValueByName(const std::string& slotName, const std::string& attributeName,
                                             const AttributeValue& value)
{
    const AttributeTable& table = GetAttributeDescriptors();
    const auto it = table.descriptors.find(attributeName);
    if (it == table.descriptors.end())
    {
        TLOG("gui", CLog::Error,
             "Slot " << slotName << ": attribute '" << attributeName << "' not found in component " << getName());
        return;
    }
    if ((it->second.flags & AttributeFlagReadOnly) != 0)
    {
        TLOG("gui", CLog::Error,
             "Slot " << slotName << ": attribute '" << attributeName << "' is read only in component " << getName());
        return;
    }
    // A value of the wrong kind must not escape from a slot into JUCE's callback.
    try
    {
        it->second.setter(*this, value);
    }
    catch (const std::exception& e)
    {
        TLOG("gui", CLog::Error,
             "Slot " << slotName << ": attribute '" << attributeName << "' of component " << getName()
                     << " refused the value: " << e.what());
    }
}

void SmartComponent::SetTooltip(const std::string& text)
{
    // An unchanged text returns early and costs no repaint, which matters when a signal sends the
    // same tooltip repeatedly.
    if (m_tooltip == text)
        return;
    m_tooltip = text;
    repaint();
}

void SmartComponent::SetAttributeByName(const std::string& slotName, const std::string& attributeName, int value)
{
    SetAttributeValueByName(slotName, attributeName, AttributeValue(static_cast<int64_t>(value)));
}

void SmartComponent::SetAttributeByName(const std::string& slotName, const std::string& attributeName, double value)
{
    SetAttributeValueByName(slotName, attributeName, AttributeValue(value));
}

void SmartComponent::SetAttributeByName(const std::string& slotName, const std::string& attributeName,
                                        const std::string& value)
{
    SetAttributeValueByName(slotName, attributeName, AttributeValue::Ref(value));
}

void SmartComponent::SetAttributeByName(const std::string& slotName, const std::string& attributeName,
                                        juce::Colour value)
{
    SetAttributeValueByName(slotName, attributeName, AttributeValue(value));
}

// ---- Accessibility -----------------------------------------------------------------------------

namespace
{
class SmartComponentAH : public juce::AccessibilityHandler
{
public:
    // An assistive tool's press is turned into the Return key, so a component reacts to it through
    // its own keyPressed. The action holds a reference to the owner, which is valid because JUCE
    // keeps the handler inside the component.
    explicit SmartComponentAH(SmartComponent& owner)
        : juce::AccessibilityHandler(
              owner, juce::AccessibilityRole::unspecified,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press, [&owner] {
                  owner.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
              }))
    {
    }
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> SmartComponent::createAccessibilityHandler()
{
    return std::make_unique<SmartComponentAH>(*this);
}

void SmartComponent::SetAccessibilityTexts(const std::string& title, const std::string& description,
                                           const std::string& help, bool notify)
{
    // All three texts are set before the single event is sent, so a screen reader that reacts to
    // it finds them all in place.
    setTitle(Tarvel::ToJuceString(title));
    setDescription(Tarvel::ToJuceString(description));
    setHelpText(Tarvel::ToJuceString(help));
    if (notify)
        if (juce::AccessibilityHandler* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
