// Smart component: the attribute table every widget starts its own from.

#include "core/component/SmartComponentSignals.h"
#include "JuceText.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Builds the table with access to the component's fields.
struct SmartComponentAttributes
{
    using C = SmartComponent;
    using Get = std::function<AttributeValue(const C&)>;
    using Set = std::function<void(C&, const AttributeValue&)>;

    // The default goes into the table alone; no component is written here. The getter and setter
    // are typed on the component, while the table calls them with the plain holder, so they are
    // wrapped before they are stored.
    static void Add(AttributeTable& t, const std::string& name, AttributeType type, AttributeValue def, Get get,
                    Set set, uint32_t flags = AttributeFlagNone)
    {
        // Both casts are unchecked: the accessors may run only on a holder that really is a
        // SmartComponent. The wrappers copy get and set, so they stay usable after this call
        // returns.
        t.Add(name, {type,
                     std::move(def),
                     [get](const AttributesHolder& h) { return get(static_cast<const C&>(h)); },
                     [set](AttributesHolder& h, const AttributeValue& v) { set(static_cast<C&>(h), v); },
                     {},
                     flags});
    }

    // A member written with "repaint on change".
    template <class V, class Convert>
    static void AddMember(AttributeTable& t, const std::string& name, AttributeType type, V def, V C::*member,
                          Convert convert)
    {
        // V is deduced from both the default and the member, so the two must have exactly the same
        // type or the call does not compile.
        Add(
            t, name, type, AttributeValue(def), [member](const C& c) { return AttributeValue(c.*member); },
            [member, convert](C& c, const AttributeValue& v) {
                // The value is converted before the member is looked at, so the comparison is
                // between two values of the member's own type.
                const V value = convert(v);
                // An equal value ends here, which spares a repaint when a description sets what is
                // already there. Floats are compared exactly.
                if (c.*member == value)
                    return;
                c.*member = value;
                c.repaint();
            });
    }
    // A plain int field (flex settings), written without repaint.
    static void AddField(AttributeTable& t, const std::string& name, int32_t def, int32_t C::*member)
    {
        // The setter neither compares nor asks for a new layout; a changed value shows when the
        // layout next reads the field.
        Add(
            t, name, AttributeType::Int, AttributeValue(def),
            [member](const C& c) { return AttributeValue(c.*member); },
            [member](C& c, const AttributeValue& v) { c.*member = v.ToIntChecked(); });
    }
    // The drawable is named by its member, so one helper serves whichever state drawable holds the
    // colour. The read and write arguments are plain pointers, so a lambda passed as read must not
    // capture.
    static void AddStateColour(AttributeTable& t, const std::string& name, std::unique_ptr<TDrawable> C::*drawable,
                               juce::Colour (*read)(const TDrawable&), void (TDrawable::*write)(juce::Colour))
    {
        // The owning pointer itself is handed on, not what it points to, so nothing is
        // dereferenced here. Reading uses ReadStateDrawable on a const component; writing uses
        // StateDrawable, which may hand out a drawable to change.
        Add(
            t, name, AttributeType::Colour, AttributeValue(UnsetColour),
            [drawable, read](const C& c) { return AttributeValue(read(c.ReadStateDrawable(c.*drawable))); },
            [drawable, write](C& c, const AttributeValue& v) {
                (c.StateDrawable(c.*drawable).*write)(v.ToColourChecked());
            });
    }

    // Starts from the drawable's own attributes, adds them again under the two state prefixes,
    // then adds those of the component. It needs no component, as the accessors receive theirs
    // when they are called.
    static AttributeTable Build()
    {
        AttributeTable t(TDrawable().GetAttributeDescriptors(), "smartcomponent");
        // The temporary drawable is gone after this statement, so the reference relies on a table
        // that outlives the object, as the static one in GetAttributeDescriptors below does.
        const AttributeTable& drawableTable = TDrawable().GetAttributeDescriptors();
        // The lambda leads from the component to its hover drawable, so the drawable's accessors
        // work on that part instead of on the component's normal look.
        t.AddPrefixed(
            "hover-", [](AttributesHolder& h) -> AttributesHolder& { return static_cast<C&>(h).GetHoverDrawable(); },
            drawableTable);
        t.AddPrefixed(
            "disable-",
            [](AttributesHolder& h) -> AttributesHolder& { return static_cast<C&>(h).GetDisabledDrawable(); },
            drawableTable);

        // These converters capture nothing and are copied into the setters, so they may go out of
        // scope when Build returns.
        const auto toInt = [](const AttributeValue& v) { return v.ToIntChecked(); };
        const auto toBool = [](const AttributeValue& v) { return v.ToBoolChecked(); };
        const auto toFloat = [](const AttributeValue& v) { return v.ToFloatChecked(); };
        const auto toColour = [](const AttributeValue& v) { return v.ToColourChecked(); };
        using AT = AttributeType;

        // The setter writes both the title and the JUCE name, but the getter reads the name alone.
        // Code that changes one of them must change the other, or the attribute no longer tells
        // the title.
        Add(
            t, "title", AT::String, AttributeValue(std::string()),
            [](const C& c) { return AttributeValue(c.getName().toStdString()); },
            [](C& c, const AttributeValue& v) {
                c.SetTitle(v.ToStringChecked());
                c.setName(Tarvel::ToJuceString(v.ToStringChecked()));
            },
            AttributeFlagNotCopied);
        // The other three bounds are read back and passed on unchanged: with bounds (10, 20, 100,
        // 50), setting x to 30 gives (30, 20, 100, 50).
        Add(
            t, "x", AT::Int, AttributeValue(0), [](const C& c) { return AttributeValue(c.getX()); },
            [](C& c, const AttributeValue& v) {
                c.setBounds(v.ToIntChecked(), c.getY(), c.getWidth(), c.getHeight());
            });
        Add(
            t, "y", AT::Int, AttributeValue(0), [](const C& c) { return AttributeValue(c.getY()); },
            [](C& c, const AttributeValue& v) {
                c.setBounds(c.getX(), v.ToIntChecked(), c.getWidth(), c.getHeight());
            });
        // Width and height go through the component's own setters, unlike x and y, which call
        // setBounds directly.
        Add(
            t, "w", AT::Int, AttributeValue(0), [](const C& c) { return AttributeValue(c.getWidth()); },
            [](C& c, const AttributeValue& v) { c.SetWidth(v.ToIntChecked()); });
        Add(
            t, "h", AT::Int, AttributeValue(0), [](const C& c) { return AttributeValue(c.getHeight()); },
            [](C& c, const AttributeValue& v) { c.SetHeight(v.ToIntChecked()); });
        // Both image attributes work alike and differ in their key alone, which serves for the
        // lookup as well as for the table.
        for (const char* image : {"bg-image", "bg-image-hover"})
        {
            // Each pass has its own string, and both lambdas copy it, so the accessors keep the
            // right key after the loop.
            const std::string key = image;
            Add(
                t, key, AT::String, AttributeValue(std::string()),
                [key](const C& c) { return AttributeValue(c.GetStringAttribute(key)); },
                [key](C& c, const AttributeValue& v) { c.SetImageAttribute(key, v.ToStringChecked(), true); });
        }
        AddMember(t, "bg-image-margin-x", AT::Float, 0.0f, &C::m_backgroundImageMarginX, toFloat);
        AddMember(t, "bg-image-margin-y", AT::Float, 0.0f, &C::m_backgroundImageMarginY, toFloat);
        AddMember(t, "bg-image-corners", AT::Bool, false, &C::m_backgroundImageCorners, toBool);
        // AddStateColour would change the colour and nothing else. This entry goes through
        // SetHoverColour because the repaint on mouse activity has to be switched together with
        // it.
        Add(
            t, "hover-color", AT::Colour, AttributeValue(UnsetColour),
            [](const C& c) {
                return AttributeValue(c.ReadStateDrawable(c.m_hoverDrawable).GetBackground().GetColour());
            },
            [](C& c, const AttributeValue& v) { c.SetHoverColour(v.ToColourChecked()); });
        // The attribute is the inverse of JUCE's enabled state. JUCE also counts the parents
        // there, so a component inside a disabled parent reads as disabled even if its own flag
        // was never changed.
        Add(
            t, "disable", AT::Bool, AttributeValue(false), [](const C& c) { return AttributeValue(!c.isEnabled()); },
            [](C& c, const AttributeValue& v) { c.setEnabled(!v.ToBoolChecked()); });
        // The value is in JUCE's ARGB order: alpha 0xD4 (212 of 255, about 83 percent) over the
        // grey 0x55, so what lies below still shows through.
        AddMember(t, "disable-color", AT::Colour, juce::Colour(0xD4555555u), &C::m_disableColour, toColour);
        // This colour and the next two are parts of the same disabled drawable; each setter
        // touches its own part and leaves the others as they are.
        AddStateColour(
            t, "bg-disable-color", &C::m_disabledDrawable,
            [](const TDrawable& d) { return d.GetBackground().GetColour(); }, &TDrawable::SetBackgroundColour);
        AddStateColour(
            t, "text-disable-color", &C::m_disabledDrawable,
            [](const TDrawable& d) { return d.GetTextDrawable().GetColour(); }, &TDrawable::SetTextColour);
        AddStateColour(
            t, "border-disable-color", &C::m_disabledDrawable,
            [](const TDrawable& d) { return d.GetBorder().GetColour(); }, &TDrawable::SetBorderColour);
        // A component with a non-empty url opens it at a mouse-down, if the scheme is http or
        // https (see mouseDown).
        Add(
            t, "url", AT::String, AttributeValue(std::string()), [](const C& c) { return AttributeValue(c.m_url); },
            [](C& c, const AttributeValue& v) { c.SetURL(v.ToStringChecked()); });
        Add(
            t, "tooltip", AT::String, AttributeValue(std::string()),
            [](const C& c) { return AttributeValue(c.m_tooltip); },
            [](C& c, const AttributeValue& v) { c.SetTooltip(v.ToStringChecked()); });
        // The braces make the default an int32_t, the type that has to match the member in
        // AddMember.
        AddMember(t, "tooltip-delay-ms", AT::Int, int32_t{350}, &C::m_tooltipDelayMs, toInt);
        AddMember(t, "check-bounds", AT::Bool, true, &C::m_checkBounds, toBool);
        Add(
            t, "should-save-bounds", AT::Bool, AttributeValue(true),
            [](const C& c) { return AttributeValue(c.ShouldSaveBounds()); },
            [](C& c, const AttributeValue& v) { c.SetShouldSaveBounds(v.ToBoolChecked()); });
        // The member holds the opposite of the attribute, so both accessors negate: the default
        // true stands for m_alphaHitTestOff being false.
        Add(
            t, "alpha-hit-test", AT::Bool, AttributeValue(true),
            [](const C& c) { return AttributeValue(!c.m_alphaHitTestOff); },
            [](C& c, const AttributeValue& v) { c.m_alphaHitTestOff = !v.ToBoolChecked(); });
        // About 0.251, a fraction of full alpha. The float literals matter: an integer division
        // would give 0.
        AddMember(t, "alpha-hit-test-threshold", AT::Float, 64.0f / 255.0f, &C::m_alphaHitTestThreshold, toFloat);
        // JUCE sets the flags for the component and for its children in one call. The children's
        // flag is therefore read first and written back unchanged; otherwise this attribute would
        // overwrite allow-click-on-children.
        Add(
            t, "intercept-mouse", AT::Bool, AttributeValue(true),
            [](const C& c) {
                bool self = false, children = false;
                c.getInterceptsMouseClicks(self, children);
                return AttributeValue(self);
            },
            [](C& c, const AttributeValue& v) {
                bool self = false, children = false;
                c.getInterceptsMouseClicks(self, children);
                c.setInterceptsMouseClicks(v.ToBoolChecked(), children);
            });
        // The mirror image of intercept-mouse: here the component's own flag is kept. With (true,
        // false), setting this to true gives (true, true).
        Add(
            t, "allow-click-on-children", AT::Bool, AttributeValue(false),
            [](const C& c) {
                bool self = false, children = false;
                c.getInterceptsMouseClicks(self, children);
                return AttributeValue(children);
            },
            [](C& c, const AttributeValue& v) {
                bool self = false, children = false;
                c.getInterceptsMouseClicks(self, children);
                c.setInterceptsMouseClicks(self, v.ToBoolChecked());
            });
        // Reads the component's own visible flag; a hidden parent does not make this true.
        Add(
            t, "hide", AT::Bool, AttributeValue(false), [](const C& c) { return AttributeValue(!c.isVisible()); },
            [](C& c, const AttributeValue& v) { c.SetHiddenIfPositive(v.ToBoolChecked() ? 1 : 0); });
        // This attribute and the next two share m_layoutMode, so their order counts. True here
        // followed by using-scale true ends in LayoutScaled, and is-resizing still reads true. The
        // other way round ends in LayoutProportional, and using-scale reads false.
        Add(
            t, "is-resizing", AT::Bool, AttributeValue(true),
            [](const C& c) { return AttributeValue(c.m_layoutMode != C::LayoutNone); },
            [](C& c, const AttributeValue& v) {
                c.m_layoutMode = v.ToBoolChecked() ? C::LayoutProportional : C::LayoutNone;
            });
        Add(
            t, "using-scale", AT::Bool, AttributeValue(false),
            [](const C& c) { return AttributeValue(c.m_layoutMode == C::LayoutScaled); },
            [](C& c, const AttributeValue& v) {
                // False leaves the mode alone, so that a plain false does not undo the mode
                // another attribute chose. To leave the scaled mode, write is-resizing.
                if (v.ToBoolChecked())
                    c.m_layoutMode = C::LayoutScaled;
            });
        Add(
            t, "using-desktop-scale", AT::Bool, AttributeValue(false),
            [](const C& c) { return AttributeValue(c.m_layoutMode == C::LayoutOpenGLScaled); },
            [](C& c, const AttributeValue& v) {
                // As with using-scale, false changes nothing. If both are set to true, the one
                // written last decides the mode.
                if (v.ToBoolChecked())
                    c.m_layoutMode = C::LayoutOpenGLScaled;
            });
        // There is no flag to read, so the presence of a cached image stands for it; a cache
        // installed by other means reads as true too.
        Add(
            t, "save-buffer-to-image", AT::Bool, AttributeValue(false),
            [](const C& c) { return AttributeValue(c.getCachedComponentImage() != nullptr); },
            [](C& c, const AttributeValue& v) { c.setBufferedToImage(v.ToBoolChecked()); });
        // JUCE does not draw what lies behind an opaque component, so one with this set must fill
        // its whole area when it paints.
        Add(
            t, "is-opaque", AT::Bool, AttributeValue(false), [](const C& c) { return AttributeValue(c.isOpaque()); },
            [](C& c, const AttributeValue& v) { c.setOpaque(v.ToBoolChecked()); });
        Add(
            t, "fit-height-to-text", AT::Bool, AttributeValue(false),
            [](const C& c) { return AttributeValue(c.m_fitHeightToText); },
            [](C& c, const AttributeValue& v) { c.SetFitHeightToText(v.ToBoolChecked()); });
        Add(
            t, "fit-width-to-text", AT::Bool, AttributeValue(false),
            [](const C& c) { return AttributeValue(c.m_fitWidthToText); },
            [](C& c, const AttributeValue& v) { c.SetFitWidthToText(v.ToBoolChecked()); });
        AddMember(t, "padding-for-fit-to-text", AT::Int, int32_t{0}, &C::m_paddingForFitToText, toInt);
        // The layout fields take their defaults from here on: -1 for flex and the two maximum
        // sizes, 0 for the others.
        AddField(t, "flex", -1, &C::flex);
        AddField(t, "max-width", -1, &C::maxWidth);
        AddField(t, "max-height", -1, &C::maxHeight);
        AddField(t, "flex-order", 0, &C::flexOrder);
        AddField(t, "flex-margin-left", 0, &C::flexMarginLeft);
        AddField(t, "flex-margin-right", 0, &C::flexMarginRight);
        AddField(t, "flex-margin-top", 0, &C::flexMarginTop);
        AddField(t, "flex-margin-bottom", 0, &C::flexMarginBottom);
        AddField(t, "min-width", 0, &C::minWidth);
        AddField(t, "min-height", 0, &C::minHeight);
        AddField(t, "align-self", 0, &C::alignSelf);
        Add(
            t, "force-scale-resize", AT::Bool, AttributeValue(true),
            [](const C& c) { return AttributeValue(c.forceScaleResize); },
            [](C& c, const AttributeValue& v) { c.forceScaleResize = v.ToBoolChecked(); });
        Add(
            t, "bring-to-front-on-click", AT::Bool, AttributeValue(false),
            [](const C& c) { return AttributeValue(c.isBroughtToFrontOnMouseClick()); },
            [](C& c, const AttributeValue& v) { c.setBroughtToFrontOnMouseClick(v.ToBoolChecked()); });
        // This is the same switch that SetHoverColour sets, so a hover-color written later
        // replaces the value given here.
        Add(
            t, "juceRepaintOnMouseActivity", AT::Bool, AttributeValue(false),
            [](const C& c) { return AttributeValue(c.GetRepaintOnMouseActivity()); },
            [](C& c, const AttributeValue& v) { c.SetRepaintOnMouseActivity(v.ToBoolChecked()); });
        return t;
    }
};

const AttributeTable& SmartComponent::GetAttributeDescriptors() const
{
    // Built at the first call and then shared by all components; C++ makes this initialization
    // thread-safe. Build must not call GetAttributeDescriptors of a SmartComponent, as entering
    // this line again while it runs is undefined.
    static const AttributeTable table = SmartComponentAttributes::Build();
    return table;
}

void SmartComponent::SetHoverColour(juce::Colour colour)
{
    // The no-colour value clears the hover fill; entering and leaving then need no repaint.
    if (colour == UnsetColour)
        GetHoverDrawable().GetBackground().ResetColour();
    else
        GetHoverDrawable().SetBackgroundColour(colour);
    SetRepaintOnMouseActivity(colour != UnsetColour);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
