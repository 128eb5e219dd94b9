/*
 * Answers the design surface's questions about component classes and makes the widgets that stand
 * for them. Questions about classes go through classOf to the registry; the look of a component
 * comes from its TStandIn entry, whose functions may be null and are tested before use. CreateView
 * stores the class name on the new widget, UpdateView then fills it from the component's block,
 * and ChildHost reads the stored name back. The document is not changed from here: a click's
 * effect goes out through OnDesignClick, and name changes go to the code designer when one is set.
 */
#include "ide/designer/designclient.h"

#include "ide/designer/designstream.h"
#include "ide/designer/paletteglyphs.h"
#include "ide/designer/standins.h"

#include <QFontMetrics>
#include <QWidget>

namespace designclient_p {
namespace {

using standins::is;

// Null for a class the registry does not know. Callers test for that, so an unknown class in a
// form gives a plain "no" rather than a crash.
const TDesignClass *classOf(const QString &name) { return TDesignRegistry::instance().FindClass(name); }

// The root is known by its class name, not by its place in the tree. Normalize writes that name,
// and AcceptsChild and PropertyValue depend on it.
bool isRootBlock(const FormObject &block) { return is(block.className, "TDesignForm"); }

// Controls that hold other controls wherever they are placed.
bool isGeneralContainer(const QString &cls)
{
    // CPageControl, CNotebook and CDock are left out on purpose of this test: each takes a single
    // kind of child, which AcceptsChild settles before it asks here. IsContainer therefore answers
    // false for them.
    for (const char *c : {"TDesignForm", "CPanel", "CGroupBox", "CScrollBox", "CTabSheet", "TPage", "CTabControl", "CToolbar"}) {
        if (is(cls, c))
            return true;
    }
    return false;
}

struct SizeEntry {
    const char *cls;
    int w, h;
};

const SizeEntry defaultSizes[] = {
    {"CButton", 75, 25},       {"CEdit", 121, 21},        {"CLabel", 32, 13},        {"CMemo", 185, 89},
    {"CCheckBox", 97, 17},     {"CRadioButton", 113, 17}, {"CListBox", 121, 97},     {"CComboBox", 145, 21},
    {"CScrollBar", 121, 17},   {"CGroupBox", 185, 105},   {"CRadioGroup", 185, 105}, {"CPanel", 185, 41},
    {"CStringGrid", 320, 120}, {"CButtonGrid", 320, 120}, {"CRxDrawGrid", 320, 120}, {"CImage", 105, 105},
    {"CShape", 65, 65},        {"CPaintBox", 105, 105},   {"CRichEdit", 185, 89},    {"COleContainer", 121, 121},
    {"CSplitter", 3, 100},     {"CCheckListBox", 97, 97}, {"CDateEdit", 121, 21},    {"CNumberEdit", 121, 21},
    {"CScrollBox", 185, 41},   {"CChart", 400, 250},      {"CBevel", 50, 50},        {"CTreeView", 121, 97},
    {"CListView", 250, 150},   {"CTabControl", 289, 193}, {"CPageControl", 289, 193}, {"CNotebook", 150, 150},
    {"CTabSet", 185, 21},      {"CStatusBar", 200, 19},   {"CSpeedButton", 23, 22},  {"CDock", 200, standins::EmptyDockDepth},
    {"CToolbar", 100, 26},     {"CToolbarSep", 6, 22},    {"CProgressBar", 150, 16}, {"CTrackBar", 150, 45},
    {"CDBGrid", 320, 120},     {"CDBEdit", 121, 21},      {"CDBLabel", 65, 17},      {"CDBImage", 105, 105},
    {"CDBCheckBox", 97, 17},   {"CDBComboBox", 145, 21},  {"CDBListBox", 121, 97},   {"CDBMemo", 185, 89},
    {"CDBLookupListBox", 121, 93}, {"CDBLookupComboBox", 145, 21}, {"CDBRadioGroup", 185, 105},
    {"CDBDateEdit", 121, 21},  {"CDBNumberEdit", 121, 21}, {"CTabSheet", 281, 165},  {"TPage", 150, 150},
};

// Searches depth first, the block itself before its children. Unnamed blocks are skipped but their
// children are still searched. The pointer leads into the tree and holds only until a children
// list on the way to it changes.
const FormObject *findIn(const FormObject &block, const QString &name)
{
    if (!block.name.isEmpty() && block.name.compare(name, Qt::CaseInsensitive) == 0)
        return &block;
    for (const FormObject &c : block.children) {
        if (const FormObject *f = findIn(c, name))
            return f;
    }
    return nullptr;
}

TDesignComponentRef refOf(const QString &name, const QString &className) { return TDesignComponentRef{name, className}; }

} // namespace
} // namespace designclient_p

QString DesignerComponentCaption(const QString &name, const QString &className)
{
    if (name.isEmpty())
        return QString();
    // The surface is the form the run-time engine makes of the class.
    const QString cls = standins::is(className, "TDesignForm") ? QStringLiteral("CForm") : className;
    // Both texts go into one arg call, so a "%2" inside the name is not taken for a place to fill.
    return QStringLiteral("%1: %2").arg(name, ServerClassForVclClass(cls));
}

// ---- Classes ----------------------------------------------------------------------------------------

bool TKorvelDesignClient::IsKnownClass(const QString &className) const
{
    const TDesignClass *c = designclient_p::classOf(className);
    // Being registered is not enough: the class must also be a designer class and a component.
    return c && c->IsDesignerClass() && c->IsComponent();
}

bool TKorvelDesignClient::IsControl(const QString &className) const
{
    const TDesignClass *c = designclient_p::classOf(className);
    // An unregistered class counts as no control, so AcceptsChild lets it lie on the root block
    // only.
    return c && c->IsControl();
}

bool TKorvelDesignClient::IsContainer(const FormObject &block) const
{
    return designclient_p::isGeneralContainer(block.className);
}

// The order of the tests carries the rules: parents that take one kind of child answer first, then
// child classes that need such a parent are refused, and only what is left is judged by the
// general container list.
bool TKorvelDesignClient::AcceptsChild(const FormObject &parent, const QString &childClass) const
{
    using standins::is;
    if (!IsControl(childClass))
        return designclient_p::isRootBlock(parent);
    // Pages belong to their page control or notebook only, and those hold nothing else.
    if (is(parent.className, "CPageControl"))
        return is(childClass, "CTabSheet");
    if (is(parent.className, "CNotebook"))
        return is(childClass, "TPage");
    // Reached only when the parent is neither a page control nor a notebook, so a page has no
    // place here, even on a panel.
    if (is(childClass, "CTabSheet") || is(childClass, "TPage"))
        return false;
    // Toolbars dock; a dock holds toolbars only.
    if (is(parent.className, "CDock"))
        return is(childClass, "CToolbar");
    // The dock has already answered above. Without this line the general list would let a toolbar
    // lie on a form or inside another toolbar.
    if (is(childClass, "CToolbar"))
        return false;
    // A CButton is accepted on a CPanel, which is in the list, and refused on a CEdit, which is
    // not.
    return designclient_p::isGeneralContainer(parent.className);
}

bool TKorvelDesignClient::TakesTabOrder(const QString &className) const
{
    const TDesignClass *c = designclient_p::classOf(className);
    // The published property decides, not IsControl: a control that does not publish TabOrder
    // takes no place in the order.
    return c && c->FindPublished(u"TabOrder");
}

QSize TKorvelDesignClient::DefaultSize(const QString &className) const
{
    for (const auto &entry : designclient_p::defaultSizes) {
        if (standins::is(className, entry.cls))
            return QSize(entry.w, entry.h);
    }
    return QSize(100, 50);
}

// Ancestors run from the root down to the direct parent. The component must already have its name,
// which becomes its caption or text, and must not yet be among the parent's children, or it would
// be counted below as its own sibling.
void TKorvelDesignClient::InitNewComponent(FormObject &component, const QList<const FormObject *> &ancestors) const
{
    using standins::is;
    const TDesignClass *cls = designclient_p::classOf(component.className);
    if (!cls)
        return;
    const FormObject *parent = ancestors.isEmpty() ? nullptr : ancestors.last();
    // A new control shows its name, as the designer has always given it.
    if (const TDesignProperty *caption = cls->FindPublished(u"Caption"); caption && caption->Kind() == TDesignKind::String)
        component.setProperty(QStringLiteral("Caption"), FormValue::stringValue(component.name));
    else if (const TDesignProperty *text = cls->FindPublished(u"Text"); text && text->Kind() == TDesignKind::String
             && !cls->Name().startsWith(QLatin1String("CDB"), Qt::CaseInsensitive))
        component.setProperty(QStringLiteral("Text"), FormValue::stringValue(component.name));
    // These two hold their text as a list of lines, so the name goes in as a list with one entry.
    if (is(component.className, "CMemo") || is(component.className, "CRichEdit")) {
        std::vector<FormValue> lines{FormValue::stringValue(component.name)};
        component.setProperty(QStringLiteral("Lines.Strings"), FormValue::list(std::move(lines)));
    }
    // The next place in the parent's tab order.
    if (parent && cls->FindPublished(u"TabOrder")) {
        // Places count from 0, so the number of siblings that publish TabOrder is the next one:
        // with five siblings of which two publish it, the new component gets 2.
        qint64 next = 0;
        for (const FormObject &sibling : parent->children) {
            const TDesignClass *sc = designclient_p::classOf(sibling.className);
            if (sc && sc->FindPublished(u"TabOrder"))
                ++next;
        }
        component.setProperty(QStringLiteral("TabOrder"), FormValue::integerValue(next));
    }
    if (is(component.className, "CSplitter"))
        component.setProperty(QStringLiteral("Align"), FormValue::identifier(QStringLiteral("alLeft")));
    if (is(component.className, "CTabSheet") && parent) {
        // Same counting for pages: the third CTabSheet of a page control finds two before it and
        // gets PageIndex 2. Siblings of other classes do not count.
        qint64 index = 0;
        for (const FormObject &sibling : parent->children)
            index += is(sibling.className, "CTabSheet") ? 1 : 0;
        component.setProperty(QStringLiteral("PageIndex"), FormValue::integerValue(index));
    }
    if (is(component.className, "CNotebook")) {
        // A notebook always has a page to show.
        FormObject page;
        // The page gets no name, so findIn never returns it; its caption is what tells it apart.
        page.className = QStringLiteral("TPage");
        page.setProperty(QStringLiteral("Left"), FormValue::integerValue(0));
        page.setProperty(QStringLiteral("Top"), FormValue::integerValue(0));
        page.setProperty(QStringLiteral("Caption"), FormValue::stringValue(QStringLiteral("Default")));
        component.children.push_back(std::move(page));
    }
    // An auto-sized label is as large as its caption in the font it shows.
    if (is(component.className, "CLabel") && parent) {
        QList<const FormObject *> up = ancestors;
        // FontOf wants the parent and the parent's own ancestors, so the last entry, the parent
        // itself, is cut off. With a parent present the list has at least one entry, and the
        // length passed is never negative.
        const QFont font = TStandInContext::FontOf(*parent, up.mid(0, up.size() - 1));
        const QFontMetrics fm(font);
        // Measured from the name because the caption was set to the name above.
        component.setProperty(QStringLiteral("Width"), FormValue::integerValue(fm.horizontalAdvance(component.name)));
        component.setProperty(QStringLiteral("Height"), FormValue::integerValue(fm.height()));
    }
}

// Whatever the root was called, it leaves with this fixed name and class, which isRootBlock needs
// to recognise it.
void TKorvelDesignClient::Normalize(FormObject &root) const
{
    root.name = QStringLiteral("DesignForm");
    root.className = QStringLiteral("TDesignForm");
    NormalizeDesign(root);
}

std::optional<FormValue> TKorvelDesignClient::PropertyValue(const FormObject &component, const QString &path) const
{
    using standins::is;
    // Pages fill their page control or notebook; a dock takes the side it docks to.
    if (is(path, "Align")) {
        // Answered before the stored properties are looked at, so an Align written in a page's
        // block has no effect here.
        if (is(component.className, "CTabSheet") || is(component.className, "TPage"))
            return FormValue::identifier(QStringLiteral("alClient"));
        if (is(component.className, "CDock")) {
            // The side follows Position: "dpLeft" gives alLeft, while "dpTop", an unset Position
            // or an unknown word all end at alTop.
            const std::optional<FormValue> position = TStandInContext::ValueOf(component, false, QStringLiteral("Position"));
            const QString p = position ? position->text : QString();
            return FormValue::identifier(is(p, "dpBottom") ? QStringLiteral("alBottom")
                                         : is(p, "dpLeft") ? QStringLiteral("alLeft")
                                         : is(p, "dpRight") ? QStringLiteral("alRight")
                                                            : QStringLiteral("alTop"));
        }
    }
    return TStandInContext::ValueOf(component, designclient_p::isRootBlock(component), path);
}

bool TKorvelDesignClient::IsReference(const FormObject &component, const QString &path) const
{
    const TDesignClass *cls = DesignClassOf(component, designclient_p::isRootBlock(component));
    const TDesignProperty *p = cls ? cls->ResolvePath(path) : nullptr;
    // A property of class type counts only if that class is a component. One whose class is
    // something else is a part of its owner and names no other component.
    return p && p->Kind() == TDesignKind::Class && p->ClassType() && p->ClassType()->IsComponent();
}

// ---- Views ------------------------------------------------------------------------------------------

QWidget *TKorvelDesignClient::CreateView(const FormObject &component, QWidget *parent)
{
    const TDesignClass *cls = designclient_p::classOf(component.className);
    const TStandIn *standIn = cls ? TStandInTable::instance().Find(*cls) : nullptr;
    if (!standIn || !standIn->Create)
        return nullptr;
    QWidget *view = standIn->Create(parent);
    view->setProperty("designerClass", component.className);
    return view;
}

void TKorvelDesignClient::UpdateView(QWidget *view, const FormObject &component, const QList<const FormObject *> &ancestors)
{
    const TStandInContext context(component, ancestors);
    standins::applyCommon(view, context);
    if (ancestors.isEmpty())
        return; // the form's client area: its font and colour are all it takes
    const TDesignClass *cls = context.Class();
    const TStandIn *standIn = cls ? TStandInTable::instance().Find(*cls) : nullptr;
    if (standIn && standIn->Apply)
        standIn->Apply(view, context);
}

QWidget *TKorvelDesignClient::ChildHost(QWidget *view)
{
    const TStandIn *standIn = TStandInTable::instance().Find(view->property("designerClass").toString());
    return standIn && standIn->ChildHost ? standIn->ChildHost(view) : view;
}

bool TKorvelDesignClient::ShowsChild(const FormObject &parent, const FormObject &child) const
{
    return standins::showsChild(parent, child);
}

bool TKorvelDesignClient::SizesItself(const FormObject &parent, const FormObject &child) const
{
    // The engine's toolbar is as large as its items (the surface leaves what an alignment stretches
    // to the alignment); a dock it lies in gives it its size.
    return standins::is(child.className, "CToolbar") && !standins::is(parent.className, "CDock");
}

bool TKorvelDesignClient::DesignClick(const FormObject &component, QWidget *view, const QPoint &pos)
{
    const TStandIn *standIn = TStandInTable::instance().Find(component.className);
    if (!standIn || !standIn->Click)
        return false;
    const std::optional<FormProperty> change = standIn->Click(view, component, pos);
    if (!change)
        return false;
    if (OnDesignClick)
        OnDesignClick(component.name, *change);
    // The click counts as answered even when nobody listens to OnDesignClick.
    return true;
}

QPixmap TKorvelDesignClient::Glyph(const QString &className) const
{
    // A class and its designer class share a glyph: "TButton" finds CButton's.
    const QString key = className.mid(1);
    for (const TPalletePage &page : TDesignRegistry::instance().PalettePages(true)) {
        for (const TPalleteItem &item : page.Items) {
            // Only the first letter is dropped from both names, and case is ignored. The first
            // match in palette order wins.
            if (item.ClassName.mid(1).compare(key, Qt::CaseInsensitive) == 0)
                return PaletteGlyph(item.ImageIndex);
        }
    }
    return QPixmap();
}

QString TKorvelDesignClient::Caption(const FormObject &component) const
{
    return DesignerComponentCaption(component.name, component.className);
}

QStringList TKorvelDesignClient::MenuBarCaptions(const FormObject &root) const
{
    const FormProperty *menu = root.findProperty(QStringLiteral("Menu"));
    // Menu has to hold a component's name as an identifier; an unset property or a value of
    // another kind means no menu bar.
    if (!menu || menu->value.kind != FormValue::Kind::Identifier)
        return {};
    const FormObject *block = designclient_p::findIn(root, menu->value.text);
    if (!block)
        return {};
    QStringList captions;
    // Only the top level is read, as the bar shows no submenu entries. An item without a stored
    // caption appears under its component name.
    for (const FormObject &item : block->children) {
        const FormProperty *caption = item.findProperty(QStringLiteral("Caption"));
        captions.append(caption ? caption->value.text : item.name);
    }
    return captions;
}

// ---- Names ------------------------------------------------------------------------------------------

void TKorvelDesignClient::ComponentInserted(const QString &name, const QString &className)
{
    // A new component has no old name, so the reference carries an empty one and the new name goes
    // separately, in the same form as a rename.
    if (FCodeDesigner)
        FCodeDesigner->ComponentInserted(designclient_p::refOf(QString(), className), name);
}

void TKorvelDesignClient::ComponentDeleted(const QString &name, const QString &className)
{
    if (FCodeDesigner)
        FCodeDesigner->ComponentDeleted(designclient_p::refOf(name, className));
}

void TKorvelDesignClient::ComponentRenamed(const QString &oldName, const QString &className, const QString &newName)
{
    // The reference carries the old name, since that is the one the code designer still knows at
    // this point.
    if (FCodeDesigner)
        FCodeDesigner->ComponentRenamed(designclient_p::refOf(oldName, className), newName);
}
