#pragma once

// The base of every widget of the declarative interface: a JUCE component that is its own
// normal-state drawable, owns hover and disabled drawables and its smart children (through
// named child records), lays them out, paints its state, turns mouse and keys into listener
// calls and signals, and answers named signals, slots and attributes.
//
// Thread: everything here belongs to the message thread, except RenderOpenGL, which runs
// where the tree's OpenGL context is current.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>

#include "language/signals/Signals.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TDrawable.h"

namespace Tarvel::JuceTarvelLib
{
class BaseLookAndFeel;
class IComponentFX;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SmartComponent;
class SShared;
class AccessibilityLayer;
class AccessibilityLayersManager;

// Observer of smart components. Removes itself from every component it observes when it is
// destroyed.
class ISmartComponentListener
{
public:
    explicit ISmartComponentListener(std::string name)
        : m_name(std::move(name))
    {
    }
    virtual ~ISmartComponentListener();
    ISmartComponentListener(const ISmartComponentListener&) = delete;
    ISmartComponentListener& operator=(const ISmartComponentListener&) = delete;

    virtual void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseMove(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentFocusGained(SmartComponent*) {}
    virtual void onSmartComponentFocusLost(SmartComponent*) {}
    virtual void onSmartComponentToggleStateChanged(SmartComponent*) {}
    virtual void onSmartComponentTextEditAborted(SmartComponent*) {}
    virtual void onSmartComponentTextEditEnded(SmartComponent*, bool) {}
    virtual void onSmartComponentReturnKeyPressed(SmartComponent*) {}
    virtual bool onSmartComponentEscapeKeyPressed(SmartComponent*) { return false; }
    virtual bool onSmartComponentArrowKeyPressed(SmartComponent*, bool) { return false; }
    virtual void onSmartComponentResized(SmartComponent*) {}
    virtual void onSmartComponentGeometryChanged(SmartComponent*) {}
    virtual void onSmartComponentMoved(SmartComponent*) {}
    virtual bool onSmartComponentVisibilityChangeRequested(SmartComponent*, bool) { return true; }
    virtual void onSmartComponentVisibilityChanged(SmartComponent*, bool) {}
    virtual void onSmartComponentDeleted(SmartComponent*) {}
    virtual void onAllGUILoaded() {}

    void ForgetComponent(SmartComponent* component);
    const std::string& GetListenerName() const { return m_name; }

private:
    friend void AddListener(SmartComponent* component, ISmartComponentListener* listener);

    std::string m_name;
    bool m_destroying = false;
    std::unordered_set<SmartComponent*> m_observed;
};

void AddListener(SmartComponent* component, ISmartComponentListener* listener);
void RemoveListener(SmartComponent* component, ISmartComponentListener* listener);

// A mouse event from the desktop's main mouse source, for simulated clicks.
juce::MouseEvent MakeSyntheticMouseEvent(juce::Point<float> position, juce::Component* eventComponent,
                                         juce::Point<float> mouseDownPosition, juce::ModifierKeys modifiers);

class SmartComponent : public juce::Component,
                       public TDrawable,
                       public IDrawable::RepaintHandler,
                       public Slots,
                       public Signals
{
public:
    struct ChildRecord
    {
        std::string name;
        std::unique_ptr<SmartComponent> child;
        double relX = 0, relY = 0, relW = 0, relH = 0;
        double absX = 0, absY = 0, absW = 0, absH = 0;
    };

    enum LayoutMode : int32_t
    {
        LayoutNone = 0,
        LayoutProportional = 1,
        LayoutScaled = 2,
        LayoutOpenGLScaled = 3,
    };

    static constexpr const char* NoImage = "NO_IMAGE";
    static inline const juce::Point<int> NoPopupAnchor{2147483647, 2147483647};

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;

    // juce::Component
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void setVisible(bool visible) override;
    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    // Forgets the parents the paint found (SmartAncestors); an override calls this one.
    void parentHierarchyChanged() override;
    // The ring drawn around a component of the Tab order while it has the keyboard focus,
    // once the keyboard moved the focus (Tab, a shortcut) and until a mouse press.
    static constexpr juce::uint32 FocusRingColour = 0xFFFF9F1Cu;
    // Takes the keyboard focus as the keyboard's navigation does: the ring shows.
    void GrabFocusFromKeys();
    bool ShowsFocusRing() const;
    // Repaints where the ring is drawn (see PaintFocusRing).
    void RepaintFocusRing();
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    void moved() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The hooks stock JUCE lacks; the component's own painting and snapshots use them.
    virtual bool isInCachedImageTree() const;
    virtual juce::Rectangle<int> getPaintBounds() const;
    virtual std::optional<juce::Path> GetChildrenClipPath() const;
    virtual void refreshCachedImages();
    // Stock JUCE calls none of the four hooks above; the component reaches their result itself:
    // it clips its painting to its smart ancestors' children clip paths, refreshes a dirty
    // snapshot when it paints, and paints unclipped while effects reach beyond its bounds.
    // Whoever changes the effect list or an effect's bounds calls EffectsChanged.
    void EffectsChanged();
    // Repaints the paint bounds (through the parent where they leave the component's bounds).
    void RepaintPaintBounds();

    virtual void RenderOpenGL(juce::Point<int> origin);
    virtual void UpdateAfterChildrenLoading() {}
    virtual void InitAfterAllGUILoaded() {}
    virtual void InitAsynchronouslyAtTheEnd() {}
    virtual void PaintDrawables(juce::Graphics& g);
    virtual void PaintBackgroundColour(juce::Graphics& g);
    virtual void PaintOver(juce::Graphics& g);
    virtual void PaintUnderDrawables(juce::Graphics&) {}
    virtual void RenderOpenGLContent() {}
    virtual void OpenGLContextCreated();
    virtual void OpenGLContextClosing();
    virtual bool IsOpenGLRendered() const { return m_openGLRendered; }
    virtual void AttachToParentGLContext();
    virtual void UpdateGLRenderFlag();
    virtual void UpdateDrawablesBounds();
    virtual void UpdateChildrenLayout();
    // Whether the component lays out its children as flex items (the Flex container does).
    virtual bool LaysOutFlexItems() const { return false; }
    virtual void UpdateScaleFactor();
    virtual void SetSize(int width, int height);
    virtual void SetHeight(int height);
    virtual void SetWidth(int width);
    virtual int GetSpaceBelowOnScreen() const;
    virtual float GetRenderScale() const;
    virtual juce::Rectangle<int> GetScaledBounds() const;
    virtual void UpdateOnColorChanged() {}
    // The value last passed to setVisible, which a listener may have kept from taking effect.
    bool IsVisibilityRequested() const { return m_requestedVisible; }
    virtual void Show() { setVisible(true); }
    virtual void Hide() { setVisible(false); }
    virtual void SetVisibleIfPositive(int value);
    virtual void SetHiddenIfPositive(int value);
    virtual TDrawable& GetCurrentDrawable();
    virtual std::string GetCurrentBackgroundImageAttribute() const;
    virtual void SetURL(const std::string& url);
    virtual bool ShouldSaveBounds() const { return m_shouldSaveBounds; }
    virtual void SetShouldSaveBounds(bool save) { m_shouldSaveBounds = save; }
    virtual void NotifyVisibilityChanged(bool showing);
    virtual void SetAlpha(float alpha, bool recursive);
    virtual void SetClickOnReturnKey(bool on) { m_clickOnReturnKey = on; }
    bool GetClickOnReturnKey() const { return m_clickOnReturnKey; }
    virtual void SetOverrideImage(const juce::Image& image);
    virtual bool IsHovered() const;
    virtual void AddSmartChild(SmartComponent* child);
    virtual void RemoveSmartChild(SmartComponent* child);
    virtual SmartComponent* ReleaseSmartChild(const std::string& name);
    virtual void DeleteSmartChild(SmartComponent* child);
    virtual void DeleteAllSmartChildren();
    virtual bool NeedsOpenGLRendering() const;
    virtual void AutoSizeFromImage(const std::string& attributeName);
    virtual juce::Point<int> GetPopupAnchor() const { return m_popupAnchor; }
    virtual void SetAccessibilityTexts(const std::string& title, const std::string& description,
                                       const std::string& help, bool notify);
    // The class's own attributes, read last when the component's element is applied.
    virtual void ReadExtraAttributes(const rapidxml::xml_node<>&, const rapidxml::xml_node<>*, SShared&) {}
    // The attributes an accessibility layer's entry for this component adds to its texts
    // (for components that generate focusable cells of their own).
    virtual void ReadAccessibilityLayerAttributes(const rapidxml::xml_node<>&, SShared&) {}

    // Applies the attributes of the component's element (after the builder gave it its JUCE
    // parent, before its child record): geometry, images, drawables, colours, mouse and
    // tooltip settings, layout mode, clipping, its own look-and-feel, effects, then the
    // class's own attributes and the extra drawables. Errors are Tarvel::CException naming
    // the component; what was read before an error stays.
    virtual void GetSmartComponentAttribute(const rapidxml::xml_node<>& node, SShared& context);
    // Flex item settings, when the parent is a Flex container.
    void ReadFlexItemAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style, SShared& context);
    // A look-and-feel of its own from a "lookandfeel" child of the node or of its style.
    void ReadLookAndFeel(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style, SShared& context);

    // TDrawable side
    const AttributeTable& GetAttributeDescriptors() const override;
    void SetText(const std::string& text) override { SetDrawableText(text); }
    DrawableShape GetShapePath(std::optional<juce::Rectangle<float>> bounds = std::nullopt) const override;
    DrawableShape GetInnerShape() const override;
    void SetRenderContext(RenderContext* context) override;
    void RepaintDrawable(IDrawable& drawable) override;

    // Slots and Signals
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // Child records
    SmartComponent* GetChild(const std::string& name, bool recursive, int depth = 0);
    SmartComponent& GetRequiredChild(const std::string& name, bool recursive, const std::string& message = {});
    template <class T>
    T& GetRequiredChildAs(const std::string& name, bool recursive)
    {
        SmartComponent& child = GetRequiredChild(name, recursive);
        if (T* typed = dynamic_cast<T*>(&child))
            return *typed;
        ThrowWrongChildType(name);
    }
    std::unique_ptr<SmartComponent> TakeChild(const std::string& name, bool recursive, int depth = 0);
    const std::string& GetLastChildName() const { return m_lastChildName; }
    // The first child added under the name (no deeper search, nothing logged), through the
    // name index.
    SmartComponent* GetFirstChildNamed(const std::string& name) const;
    SmartComponent* GetSmartChild(int index) const;
    size_t GetSmartChildCount() const { return m_children.size(); }
    const ChildRecord* GetChildRecord(const SmartComponent* child) const;
    // The child records looked at so far by the walks of components' children (all components,
    // any thread): the work a build does per sibling, which a test compares between sizes where
    // a time would depend on the machine's load.
    static uint64_t ChildRecordSteps();

    // Geometry
    void UpdateChildRecordBounds(SmartComponent* child, int x, int y, int w, int h);
    // The same with this component's parent area and render scale as the caller found them
    // (FindParentArea, GetRenderScale): a caller writing many records in one pass looks them
    // up once.
    void UpdateChildRecordBounds(SmartComponent* child, int x, int y, int w, int h, juce::Rectangle<float> area,
                                 float scale);
    // Counts the changes of the child records (one written, added or removed): a caller that
    // wrote records can tell that nothing has written any of them since.
    uint64_t GetChildRecordsVersion() const { return m_childRecordsVersion; }
    void UpdatePositionInParent();
    void SetRotation(float degrees);
    float GetRotation() const { return m_rotationDegrees; }
    void FitHeightToText(const std::string& text, int extra);
    void FitWidthToText();
    void SetDrawableText(const std::string& text);
    int32_t GetLayoutMode() const { return m_layoutMode; }
    void SetLayoutMode(int32_t mode) { m_layoutMode = mode; }
    void SetFitHeightToText(bool on);
    void SetFitWidthToText(bool on);
    bool GetFitHeightToText() const { return m_fitHeightToText; }
    bool GetFitWidthToText() const { return m_fitWidthToText; }
    void SetPaddingForFitToText(int32_t padding) { m_paddingForFitToText = padding; }

    // Image attributes
    bool SetImageAttribute(const std::string& name, const std::string& file, bool searchFlag);
    bool LoadImageStripAttribute(const std::string& name, const std::string& file);
    void RemoveAttribute(const std::string& name) { m_imageAttributes.erase(name); }
    bool HasAttribute(const std::string& name) const { return m_imageAttributes.count(name) != 0; }
    juce::Image GetImageAttribute(const std::string& name) const;
    bool GetImageSizeFromAttribute(const std::string& name, int& width, int& height) const;
    bool GetImageStripFrameSize(const std::string& name, int frameCount, int& width, int& height) const;
    juce::Image GetImageStripFrame(const std::string& name, int index) const;
    bool SetBackgroundImage(const std::string& file);
    std::string GetStringAttribute(const std::string& name) const;

    // Attribute setting by name, for the generic attribute slots: logs and changes nothing
    // when the attribute is missing, read only, or refuses the value.
    void SetAttributeByName(const std::string& slotName, const std::string& attributeName, int value);
    void SetAttributeByName(const std::string& slotName, const std::string& attributeName, double value);
    void SetAttributeByName(const std::string& slotName, const std::string& attributeName, const std::string& value);
    void SetAttributeByName(const std::string& slotName, const std::string& attributeName, juce::Colour value);
    static std::string AttributeNameFromSlotName(const std::string& slotName);

    // Appearance from a description element, for the component reader (after the bounds are
    // set). The normal drawable, then the hover and disabled ones when the node or its style
    // has attributes with their prefix.
    void ReadStateDrawables(const XmlNode& node, const XmlNode* style, const BasicShared& context);
    // "hover-color", the disabled state's colours, "disable-color", "opengl-overlay-color".
    void ReadStateColours(const XmlNode& node, const XmlNode* style, const BasicShared& context);
    // The drawables of the node's first "graphics" child, appended to the added drawables.
    // Errors are Tarvel::CException; drawables read before the error stay.
    void ReadAddedDrawables(const XmlNode& node, const SShared& context);
    // A new drawable of the same class with the same settings (null for null); it keeps the
    // source's parent, repaint handler and render context until the caller re-attaches it.
    static std::unique_ptr<IDrawable> CopyDrawable(const IDrawable* drawable);

    // Listeners (see AddListener / RemoveListener)
    const std::vector<ISmartComponentListener*>& GetListeners() const { return m_listeners; }

    // Fields with plain accessors
    // The hover and disabled drawables are made on first use: most components never need them.
    TDrawable& GetHoverDrawable() { return StateDrawable(m_hoverDrawable); }
    TDrawable& GetDisabledDrawable() { return StateDrawable(m_disabledDrawable); }
    std::vector<std::unique_ptr<IDrawable>>& GetAddedDrawables() { return m_addedDrawables; }
    std::vector<std::unique_ptr<IComponentFX>>& GetEffects() { return m_effects; }
    void SetHighlighted(bool on) { m_highlighted = on; }
    void SetClip(float x, float y, float w, float h);
    void SetClipChildren(bool clip, bool insideBorders);
    void SetBackgroundImageMargins(float x, float y)
    {
        m_backgroundImageMarginX = x;
        m_backgroundImageMarginY = y;
    }
    void SetBackgroundImageCorners(bool on) { m_backgroundImageCorners = on; }
    void SetBackgroundNoise(bool on, float alpha)
    {
        m_backgroundNoise = on;
        m_backgroundNoiseAlpha = alpha;
    }
    juce::Colour GetDisableColour() const { return m_disableColour; }
    void SetDisableColour(juce::Colour colour);
    juce::Colour GetOpenGLOverlayColour() const { return m_openGLOverlayColour; }
    void SetOpenGLOverlayColour(juce::Colour colour) { m_openGLOverlayColour = colour; }
    void SetOpenGLRendered(bool on) { m_openGLRendered = on; }
    void SetForcedHover(bool on) { m_forcedHover = on; }
    bool IsForcedHover() const { return m_forcedHover; }
    // JUCE's repaint-on-mouse-activity flag, mirrored because JUCE has no getter for it.
    void SetRepaintOnMouseActivity(bool on)
    {
        m_repaintOnMouseActivity = on;
        setRepaintsOnMouseActivity(on);
    }
    bool GetRepaintOnMouseActivity() const { return m_repaintOnMouseActivity; }
    void SetClickOnMouseDown(bool on) { m_clickOnMouseDown = on; }
    // Off: listeners receive no "clicked" event (sliders, whose clicks are drags).
    void SetClickNotification(bool on) { m_clickNotification = on; }
    // The stored negation of "alpha-hit-test".
    bool IsAlphaHitTestOff() const { return m_alphaHitTestOff; }
    const std::string& GetURL() const { return m_url; }
    void SetAccessibilityLayer(AccessibilityLayer* layer) { m_accessibilityLayer = layer; }
    AccessibilityLayer* GetAccessibilityLayer() const { return m_accessibilityLayer; }
    void SetViewControlled(IRegisterSignalSlotListener* view) { m_viewControlled = view; }
    IRegisterSignalSlotListener* GetViewControlled() const { return m_viewControlled; }
    void SetCache(bool inUse, bool dirty)
    {
        m_cacheInUse = inUse;
        m_cacheDirty = dirty;
    }
    const juce::Image& GetCachedImage() const { return m_cachedImage; }
    bool GetTooltipNameOnly() const { return m_tooltipNameOnly; }
    const std::string& GetTooltip() const { return m_tooltip; }
    // The "tooltip" attribute: a new text repaints.
    void SetTooltip(const std::string& text);
    int32_t GetTooltipOffsetX() const { return m_tooltipOffsetX; }
    int32_t GetTooltipOffsetXLeft() const { return m_tooltipOffsetXLeft; }
    int32_t GetTooltipOffsetY() const { return m_tooltipOffsetY; }
    bool GetTooltipOnLeft() const { return m_tooltipOnLeft; }
    juce::Component* GetTooltipContainer() const { return m_tooltipContainer; }
    void SetOwnLookAndFeel(std::unique_ptr<BaseLookAndFeel> owned);
    BaseLookAndFeel* GetOwnLookAndFeel() const { return m_ownLookAndFeel.get(); }
    // The render context of this component's drawable chain (own or inherited).
    RenderContext* GetRenderContext() const { return FindRenderContext(); }
    // Asks the view for an OpenGL frame; the software painting is left as it is (message
    // thread, or the render pass).
    void TriggerGLRepaint();

    // The nearest SmartComponent among the JUCE parents.
    SmartComponent* FindSmartParent() const;

    // Emission helpers for widgets.
    void EmitComponentChanged();

    struct BuiltInSignals;

protected:
    // Calls f(listener) for every listener, over a copy of the set; stops when this component
    // died during a call.
    template <class F>
    void ForEachListener(F&& f);
    // Same, combining the answers with OR (every listener is still asked).
    template <class F>
    bool AnyListener(F&& f);

    BuiltInSignals& SignalsStore();
    void LogMouseEvent(const char* eventName, const juce::MouseEvent& e) const;
    void SimulateClick(bool down, bool up);
    // The ring of the focused child, drawn just outside it (over this component's other
    // children), so that the child keeps all of its own pixels; a component with no smart
    // parent draws its own ring inside its bounds.
    void PaintFocusRing(juce::Graphics& g);
    // Whether the focused component is this one or a child, whose ring this one may draw.
    bool MayPaintFocusRing() const;
    void RepaintIfOnMouseActivity();
    juce::Image TakeSnapshot();

private:
    friend void AddListener(SmartComponent* component, ISmartComponentListener* listener);
    friend void RemoveListener(SmartComponent* component, ISmartComponentListener* listener);
    friend class ISmartComponentListener;
    struct SlotRegistrar;

    [[noreturn]] static void ThrowWrongChildType(const std::string& name);
    static void CountChildRecordSteps(size_t steps);
    SmartComponent* FindChild(const std::string& name, bool recursive, SmartComponent** owner);
    void LogChildNotFound(const std::string& name, bool recursive) const;
    bool RegisterAttributeSlot(const std::string& name);
    void SetAttributeValueByName(const std::string& slotName, const std::string& attributeName,
                                 const AttributeValue& value);
    juce::Rectangle<int> ProportionalBounds(const ChildRecord& record) const;
    // Takes the record of child (already moved out of it or not) out of m_children and the
    // name index.
    void EraseChildRecord(std::vector<ChildRecord>::iterator record, const SmartComponent* child);
    void ApplyRotation();
    void PaintBackgroundImage(juce::Graphics& g, TDrawable& d);
    void PaintEffects(juce::Graphics& g, int phase);
    bool AncestorInCachedTree() const;
    void ClipToAncestorPaths(juce::Graphics& g, const std::vector<const SmartComponent*>& ancestors) const;
    // The smart components among the JUCE parents, nearest first, as the paint found them: the
    // parent chain is walked at each paint and only a link that changed is looked at again
    // (a type test of each parent at each paint was a tenth of a moving mixer's frame). Painting
    // only (message thread, or under its lock).
    const std::vector<const SmartComponent*>& SmartAncestors() const;
    void SetHoverColour(juce::Colour colour);
    // The steps of GetSmartComponentAttribute, in their order.
    void ReadGeometry(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style, SShared& context);
    void ReadMouseAndImages(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style, SShared& context);
    void ReadTooltipAndVisibility(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                  SShared& context);
    void ReadTextFitAndPopup(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style, SShared& context);

    // Fields, in the order the widgets rely on.
    bool m_highlighted = false;

public:
    int32_t alignSelf = 0;
    int32_t flexOrder = 0;
    int32_t flex = -1;
    int32_t minWidth = 0;
    int32_t maxWidth = -1;
    int32_t minHeight = 0;
    int32_t maxHeight = -1;
    int32_t flexMarginLeft = -1, flexMarginRight = -1, flexMarginTop = -1, flexMarginBottom = -1;
    bool forceScaleResize = true;

private:
    AccessibilityLayer* m_accessibilityLayer = nullptr;
    std::vector<std::unique_ptr<IComponentFX>> m_effects;
    float m_clipX = 0, m_clipY = 0, m_clipW = 0, m_clipH = 0;
    bool m_cacheInUse = false, m_cacheDirty = false, m_inCachedTree = false;
    // SmartAncestors' memory: every parent as walked (with its smart component or null), and
    // the smart ones.
    mutable std::vector<std::pair<const juce::Component*, const SmartComponent*>> m_parentChain;
    mutable std::vector<const SmartComponent*> m_smartAncestors;
    juce::Image m_cachedImage;
    juce::Image m_overrideImage;
    std::unique_ptr<TDrawable> m_hoverDrawable;
    std::unique_ptr<TDrawable> m_disabledDrawable;
    TDrawable& StateDrawable(std::unique_ptr<TDrawable>& drawable);
    // For the attribute getters, which are const: makes the drawable as well (rare; the made
    // drawable reads as one made with the component).
    const TDrawable& ReadStateDrawable(const std::unique_ptr<TDrawable>& drawable) const;
    juce::Colour m_disableColour{0xD4555555u};
    juce::Colour m_openGLOverlayColour{UnsetColour};
    std::string m_url;
    bool m_backgroundNoise = false;
    float m_backgroundNoiseAlpha = 1.0f;
    float m_rotationDegrees = 0.0f;
    bool m_checkBounds = true;
    bool m_shouldSaveBounds = true;
    bool m_openGLRendered = false;
    bool m_forcedHover = false;
    bool m_requestedVisible = true;
    bool m_alphaHitTestOff = false;
    float m_alphaHitTestThreshold = 64.0f / 255.0f;
    bool m_backgroundImageCorners = false;
    float m_backgroundImageMarginX = 0, m_backgroundImageMarginY = 0;
    bool m_clipChildren = false, m_clipInsideBorders = false;
    bool m_fitHeightToText = false, m_fitWidthToText = false;
    int32_t m_paddingForFitToText = 0;
    juce::Point<int> m_popupAnchor = NoPopupAnchor;
    int32_t m_tooltipOffsetXLeft = 0, m_tooltipOffsetX = 0, m_tooltipOffsetY = 0;
    bool m_tooltipOnLeft = false;
    int32_t m_tooltipDelayMs = 350;
    juce::Component* m_tooltipContainer = nullptr;
    bool m_tooltipNameOnly = false;
    std::string m_tooltip;
    std::unordered_map<std::string, std::string> m_imageAttributes;
    std::unique_ptr<BaseLookAndFeel> m_ownLookAndFeel;
    std::vector<std::unique_ptr<IDrawable>> m_addedDrawables;
    bool m_clickOnReturnKey = true;
    bool m_repaintOnMouseActivity = false;
    bool m_clickOnMouseDown = false;
    bool m_clickNotification = true;
    // Ordered by insertion; a listener appears once.
    std::vector<ISmartComponentListener*> m_listeners;
    IRegisterSignalSlotListener* m_viewControlled = nullptr;
    std::vector<ChildRecord> m_children;
    // The first child of each name in m_children: finding a child by name must not scan the
    // list, or building many siblings turns quadratic.
    std::unordered_map<std::string, SmartComponent*> m_childByName;
    // Where the search for a child's record starts: the place after the last record found, so
    // that a layout placing its children in order finds each at once.
    size_t m_recordSearchStart = 0;
    // Where each child's record is: a layout asks for the record of every child, and a scan
    // for each would make laying out a long list quadratic. Adding keeps it; a removal shifts
    // the records after it, so the next look-up builds it again.
    mutable std::unordered_map<const SmartComponent*, size_t> m_recordIndex;
    mutable bool m_recordIndexStale = false;
    uint64_t m_childRecordsVersion = 0;
    int32_t m_layoutMode = LayoutProportional;
    std::string m_lastChildName;
    std::unique_ptr<BuiltInSignals> m_builtInSignals;

    friend struct SmartComponentAttributes;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
