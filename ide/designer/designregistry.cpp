#include "ide/designer/designregistry.h"

#include "ide/designer/designregistrybuilder.h"
#include "platform/designer/formtext.h"

#include <QRegularExpression>
#include <QSet>


QString designKindName(TDesignKind kind)
{
    switch (kind) {
    case TDesignKind::Integer:
        return QStringLiteral("Integer");
    case TDesignKind::Int64:
        return QStringLiteral("Int64");
    case TDesignKind::Char:
        return QStringLiteral("Char");
    case TDesignKind::Boolean:
        return QStringLiteral("Boolean");
    case TDesignKind::Enumeration:
        return QStringLiteral("Enumeration");
    case TDesignKind::Set:
        return QStringLiteral("Set");
    case TDesignKind::Float:
        return QStringLiteral("Float");
    case TDesignKind::String:
        return QStringLiteral("String");
    case TDesignKind::Class:
        return QStringLiteral("Class");
    case TDesignKind::Method:
        return QStringLiteral("Method");
    case TDesignKind::Binary:
        return QStringLiteral("Binary");
    case TDesignKind::Strings:
        return QStringLiteral("Strings");
    case TDesignKind::Integers:
        return QStringLiteral("Integers");
    }
    return QString();
}

// ---- Identifier maps ----------------------------------------------------------------------------

TDesignIdentMap::TDesignIdentMap(QString typeName, QList<QPair<QString, qint64>> entries)
    : FTypeName(std::move(typeName)), FEntries(std::move(entries))
{
}

bool TDesignIdentMap::IdentToInt(QStringView ident, qint64 *value) const
{
    for (const auto &e : FEntries) {
        if (ident.compare(e.first, Qt::CaseInsensitive) == 0) {
            *value = e.second;
            return true;
        }
    }
    return false;
}

QString TDesignIdentMap::IntToIdent(qint64 value) const
{
    for (const auto &e : FEntries) {
        if (e.second == value)
            return e.first;
    }
    return QString();
}

QString TDesignEventType::ParamNames() const
{
    QStringList names;
    for (const TDesignParam &p : Params)
        names.append(p.Name);
    return names.join(QLatin1Char(','));
}

// ---- Properties ---------------------------------------------------------------------------------

namespace designregistry_p {
namespace {

// The value in a form that compares equal for equal values: identifiers and set members without
// regard to case, integers with identifiers resolved, everything else as written.
QString comparable(const TDesignProperty &p, const FormValue &v)
{
    if (p.Identifiers()) {
        qint64 n = 0;
        if (v.kind == FormValue::Kind::Integer)
            return QString::number(v.integer);
        if (v.kind == FormValue::Kind::Identifier && p.Identifiers()->IdentToInt(v.text, &n))
            return QString::number(n);
    }
    if (v.kind == FormValue::Kind::Identifier)
        return v.text.toLower();
    if (v.kind == FormValue::Kind::Set) {
        QStringList members;
        for (const QString &m : v.members)
            members.append(m.toLower());
        members.sort();
        return QLatin1Char('[') + members.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (v.kind == FormValue::Kind::String && p.Kind() == TDesignKind::Char && v.text.size() == 1)
        return QStringLiteral("#%1").arg(int(v.text.at(0).unicode()));
    return QString::fromLatin1(writeFormValue(v, 0));
}

bool isEmptyValue(const FormValue &v)
{
    switch (v.kind) {
    case FormValue::Kind::String:
        return v.text.isEmpty();
    case FormValue::Kind::Set:
        return v.members.isEmpty();
    case FormValue::Kind::Float:
        return v.text.toDouble() == 0;
    case FormValue::Kind::Identifier:
        return v.text.isEmpty() || v.text.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0;
    case FormValue::Kind::List:
        return v.items.empty();
    case FormValue::Kind::Binary:
        return v.bytes.isEmpty();
    default:
        return false;
    }
}

} // namespace
} // namespace designregistry_p

bool TDesignProperty::IsStoredValue(const FormValue &value, bool parentFlag) const
{
    if (FReadOnly || FStored == TDesignStored::Never)
        return false;
    if (FStored == TDesignStored::Always)
        return true;
    if (FStored == TDesignStored::UnlessParent && parentFlag)
        return false;
    if (!HasDefault())
        return FStored == TDesignStored::UnlessParent || !designregistry_p::isEmptyValue(value);
    const FormObject parsed =
        readFormText("object A: T\r\n  V = " + FDefault.toLatin1() + "\r\nend\r\n");
    return designregistry_p::comparable(*this, value) != designregistry_p::comparable(*this, parsed.properties.front().value);
}

// ---- Classes ------------------------------------------------------------------------------------

bool TDesignClass::InheritsFrom(QStringView name) const
{
    for (const TDesignClass *c = this; c; c = c->FParent) {
        if (c->FName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TDesignClass::ServerClassName() const { return ServerClassForVclClass(FName); }

QList<const TDesignProperty *> TDesignClass::PublishedProperties() const
{
    QList<const TDesignProperty *> out;
    for (const TDesignProperty *p : FAll) {
        if (!p->IsDefined())
            out.append(p);
    }
    return out;
}

QList<const TDesignProperty *> TDesignClass::Events() const
{
    QList<const TDesignProperty *> out;
    for (const TDesignProperty *p : FAll) {
        if (p->Kind() == TDesignKind::Method)
            out.append(p);
    }
    return out;
}

const TDesignProperty *TDesignClass::FindProperty(QStringView name) const
{
    const auto it = FIndex.constFind(name.toString().toLower());
    return it == FIndex.constEnd() ? nullptr : FAll.at(it.value());
}

const TDesignProperty *TDesignClass::FindPublished(QStringView name) const
{
    const TDesignProperty *p = FindProperty(name);
    return p && !p->IsDefined() ? p : nullptr;
}

const TDesignProperty *TDesignClass::ResolvePath(QStringView path) const
{
    const TDesignClass *cls = this;
    const TDesignProperty *p = nullptr;
    for (const QStringView part : path.split(QLatin1Char('.'))) {
        if (!cls)
            return nullptr;
        p = cls->FindProperty(part);
        if (!p)
            return nullptr;
        cls = p->ClassType();
    }
    return p;
}

int TDesignClass::IndexOf(QStringView name) const
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QStringView first = dot < 0 ? name : name.left(dot);
    const auto it = FIndex.constFind(first.toString().toLower());
    return it == FIndex.constEnd() ? -1 : it.value();
}

// ---- Registry -----------------------------------------------------------------------------------

const TDesignRegistry &TDesignRegistry::instance()
{
    // Built once from the declarations; a declaration error is a fault of this program and
    // reaches the first caller (and every later one, as the build is tried again).
    static const std::unique_ptr<TDesignRegistry> registry = [] {
        std::unique_ptr<TDesignRegistry> r(new TDesignRegistry());
        TDesignRegistryBuilder b(*r);
        designdata::registerRuntimeTables(b);
        for (const char *text : {designdata::typeTables(), designdata::baseClasses(), designdata::standardClasses(),
                                 designdata::additionalClasses(), designdata::win32Classes(),
                                 designdata::reportAndDataClasses(), designdata::dialogClasses(),
                                 designdata::chartClasses(), designdata::paletteTable()})
            b.addText(text);
        b.finish();
        return r;
    }();
    return *registry;
}

const TDesignClass *TDesignRegistry::FindClass(QStringView name) const
{
    return FByName.value(name.toString().toLower());
}

const TDesignClass &TDesignRegistry::ClassByName(QStringView name) const
{
    const TDesignClass *c = FindClass(name);
    if (!c)
        throw EDesignRegistryError(QStringLiteral("Class %1 not found").arg(name));
    return *c;
}

QList<const TDesignClass *> TDesignRegistry::Classes() const
{
    QList<const TDesignClass *> out;
    for (const auto &c : FClasses)
        out.append(c.get());
    return out;
}

QList<const TDesignClass *> TDesignRegistry::DesignerClasses() const
{
    QList<const TDesignClass *> out;
    for (const auto &c : FClasses) {
        if (c->Name().startsWith(QLatin1Char('C')) && c->IsDesignerClass())
            out.append(c.get());
    }
    return out;
}

QList<TPalletePage> TDesignRegistry::PalettePages(bool withComPort) const
{
    QList<TPalletePage> pages = FPalette;
    if (!withComPort) {
        for (TPalletePage &page : pages)
            page.Items.removeIf([](const TPalleteItem &i) { return i.ClassName == QLatin1String("CComPort"); });
    }
    return pages;
}

const TDesignEventType *TDesignRegistry::FindEventType(QStringView name) const
{
    return FEventByName.value(name.toString().toLower());
}

const TMEnumInfo *TDesignRegistry::FindEnumType(QStringView name) const
{
    const QString key = name.toString().toLower();
    if (const TMEnumInfo *e = FEnums.value(key))
        return e;
    return FSets.value(key);
}

const TDesignIdentMap &TDesignRegistry::Colours() const { return *FIdentTypes.value(QStringLiteral("tcolor")); }
const TDesignIdentMap &TDesignRegistry::Cursors() const { return *FIdentTypes.value(QStringLiteral("tcursor")); }
const TDesignIdentMap &TDesignRegistry::Charsets() const { return *FIdentTypes.value(QStringLiteral("tfontcharset")); }

QString ServerClassForVclClass(const QString &name) { return QStringLiteral("%TM") + name.mid(1); }

QString DesignerClassForServerClass(const QString &name) { return QLatin1Char('C') + name.mid(3); }

// ---- Builder ------------------------------------------------------------------------------------

namespace designregistry_p {
namespace {

const QSet<QString> &integerTypes()
{
    static const QSet<QString> names = {
        QStringLiteral("integer"), QStringLiteral("cardinal"), QStringLiteral("longint"), QStringLiteral("word"),
        QStringLiteral("byte"), QStringLiteral("smallint"), QStringLiteral("shortint"), QStringLiteral("ttaborder"),
        QStringLiteral("tmodalresult"), QStringLiteral("tshortcut"), QStringLiteral("thelpcontext"),
        QStringLiteral("timageindex"), QStringLiteral("tscrollbarinc"), QStringLiteral("tpercent"),
        QStringLiteral("tborderwidth"), QStringLiteral("tbevelwidth"), QStringLiteral("ttoolbarsepsize"),
        QStringLiteral("tnumglyphs"), QStringLiteral("tconstraintsize")};
    return names;
}

const QSet<QString> &floatTypes()
{
    static const QSet<QString> names = {QStringLiteral("double"), QStringLiteral("extended"), QStringLiteral("single"),
                                        QStringLiteral("real"), QStringLiteral("tdatetime"), QStringLiteral("currency")};
    return names;
}

const QSet<QString> &stringTypes()
{
    static const QSet<QString> names = {QStringLiteral("string"), QStringLiteral("tcaption"),
                                        QStringLiteral("tfilename"), QStringLiteral("widestring"),
                                        QStringLiteral("tfontname"), QStringLiteral("ttranslatestring"),
                                        QStringLiteral("ansistring")};
    return names;
}

// The type of the common events, so that "events" lines need only their names.
QString standardEventType(const QString &name)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("OnMouseDown"), QStringLiteral("TMouseEvent")},
        {QStringLiteral("OnMouseUp"), QStringLiteral("TMouseEvent")},
        {QStringLiteral("OnMouseMove"), QStringLiteral("TMouseMoveEvent")},
        {QStringLiteral("OnKeyDown"), QStringLiteral("TKeyEvent")},
        {QStringLiteral("OnKeyUp"), QStringLiteral("TKeyEvent")},
        {QStringLiteral("OnKeyPress"), QStringLiteral("TKeyPressEvent")},
        {QStringLiteral("OnDragDrop"), QStringLiteral("TDragDropEvent")},
        {QStringLiteral("OnDragOver"), QStringLiteral("TDragOverEvent")},
        {QStringLiteral("OnEndDock"), QStringLiteral("TEndDragEvent")},
        {QStringLiteral("OnEndDrag"), QStringLiteral("TEndDragEvent")},
        {QStringLiteral("OnStartDock"), QStringLiteral("TStartDockEvent")},
        {QStringLiteral("OnStartDrag"), QStringLiteral("TStartDragEvent")},
        {QStringLiteral("OnCanResize"), QStringLiteral("TCanResizeEvent")},
        {QStringLiteral("OnConstrainedResize"), QStringLiteral("TConstrainedResizeEvent")},
        {QStringLiteral("OnDockDrop"), QStringLiteral("TDockDropEvent")},
        {QStringLiteral("OnDockOver"), QStringLiteral("TDockOverEvent")},
        {QStringLiteral("OnMouseWheel"), QStringLiteral("TMouseWheelEvent")},
        {QStringLiteral("OnMouseWheelDown"), QStringLiteral("TMouseWheelUpDownEvent")},
        {QStringLiteral("OnMouseWheelUp"), QStringLiteral("TMouseWheelUpDownEvent")},
        {QStringLiteral("OnDrawItem"), QStringLiteral("TDrawItemEvent")},
        {QStringLiteral("OnMeasureItem"), QStringLiteral("TMeasureItemEvent")},
        {QStringLiteral("OnScroll"), QStringLiteral("TScrollEvent")},
        {QStringLiteral("OnDrawCell"), QStringLiteral("TDrawCellEvent")},
        {QStringLiteral("OnGetEditMask"), QStringLiteral("TGetEditEvent")},
        {QStringLiteral("OnGetEditText"), QStringLiteral("TGetEditEvent")},
        {QStringLiteral("OnSetEditText"), QStringLiteral("TSetEditEvent")},
        {QStringLiteral("OnColumnMoved"), QStringLiteral("TMovedEvent")},
        {QStringLiteral("OnRowMoved"), QStringLiteral("TMovedEvent")},
        {QStringLiteral("OnSelectCell"), QStringLiteral("TSelectCellEvent")},
        {QStringLiteral("OnProgress"), QStringLiteral("TProgressEvent")},
    };
    static const QSet<QString> notify = {
        QStringLiteral("OnActivate"), QStringLiteral("OnAfterDraw"), QStringLiteral("OnChange"),
        QStringLiteral("OnClick"), QStringLiteral("OnDblClick"), QStringLiteral("OnEnter"), QStringLiteral("OnExit"),
        QStringLiteral("OnResize"), QStringLiteral("OnShow"), QStringLiteral("OnHide"), QStringLiteral("OnTimer"),
        QStringLiteral("OnPopup"), QStringLiteral("OnPaint"), QStringLiteral("OnDropDown"),
        QStringLiteral("OnClickCheck"), QStringLiteral("OnMoved"), QStringLiteral("OnSelectionChange"),
        QStringLiteral("OnPageChanged"), QStringLiteral("OnButtonClick"), QStringLiteral("OnHint"),
        QStringLiteral("OnMouseEnter"), QStringLiteral("OnMouseExit"), QStringLiteral("OnDockChanged"),
        QStringLiteral("OnDockChanging"), QStringLiteral("OnRecreated"), QStringLiteral("OnRecreating"),
        QStringLiteral("OnVisibleChanged"), QStringLiteral("OnMove"), QStringLiteral("OnFolderChange"),
        QStringLiteral("OnTypeChange"), QStringLiteral("OnClose"), QStringLiteral("OnFirst"),
        QStringLiteral("OnNext"), QStringLiteral("OnPrior"), QStringLiteral("OnOpen"),
        QStringLiteral("OnTopLeftChanged"), QStringLiteral("OnPageChange"), QStringLiteral("OnScroll"),
        QStringLiteral("OnUndoZoom"), QStringLiteral("OnZoom"), QStringLiteral("AfterDrawValues"),
        QStringLiteral("BeforeDrawValues"), QStringLiteral("OnAfterOpen"), QStringLiteral("OnAfterClose"),
        QStringLiteral("OnBeforeOpen"), QStringLiteral("OnBeforeClose"), QStringLiteral("OnTxEmpty"),
        QStringLiteral("OnBreak"), QStringLiteral("OnRing"), QStringLiteral("OnRxFlag"),
        QStringLiteral("OnRx80Full")};
    if (types.contains(name))
        return types.value(name);
    return notify.contains(name) ? QStringLiteral("TNotifyEvent") : QString();
}

} // namespace
} // namespace designregistry_p

void TDesignRegistryBuilder::fail(const QString &message) const
{
    throw EDesignRegistryError(FContext.isEmpty() ? message : FContext + QStringLiteral(": ") + message);
}

void TDesignRegistryBuilder::addEnum(const TMEnumInfo &info) { addEnum(QString::fromLatin1(info.TypeName()), info); }

void TDesignRegistryBuilder::addEnum(const QString &typeName, const TMEnumInfo &info)
{
    FRegistry.FEnums.insert(typeName.toLower(), &info);
}

void TDesignRegistryBuilder::addSet(const QString &setName, const TMEnumInfo &members)
{
    FRegistry.FSets.insert(setName.toLower(), &members);
    FRegistry.FEnums.insert(QString::fromLatin1(members.TypeName()).toLower(), &members);
}

void TDesignRegistryBuilder::addIdentMap(const TDesignIdentMap *map)
{
    FRegistry.FIdentTypes.insert(map->TypeName().toLower(), map);
}

void TDesignRegistryBuilder::declareEnum(const QString &line, bool isSet)
{
    // enum Name(a, b)   |   set Name of Item(a, b)   |   set Name of Item
    static const QRegularExpression enumLine(QStringLiteral("^enum\\s+(\\w+)\\((.*)\\)$"));
    static const QRegularExpression setLine(QStringLiteral("^set\\s+(\\w+)\\s+of\\s+(\\w+)(?:\\((.*)\\))?$"));
    const QRegularExpressionMatch m = (isSet ? setLine : enumLine).match(line);
    if (!m.hasMatch())
        fail(QStringLiteral("malformed declaration: ") + line);
    const QString name = m.captured(1);
    const QString itemName = isSet ? m.captured(2) : name;
    const QString members = isSet ? m.captured(3) : m.captured(2);
    const TMEnumInfo *info = nullptr;
    if (members.isEmpty()) {
        info = FRegistry.FEnums.value(itemName.toLower());
        if (!info)
            fail(QStringLiteral("unknown member type ") + itemName);
    } else {
        auto owned = std::make_unique<TMEnumInfo>(itemName.toLatin1().constData(), members.toLatin1().constData());
        info = owned.get();
        FRegistry.FOwnEnums.push_back(std::move(owned));
    }
    if (isSet)
        addSet(name, *info);
    else
        addEnum(name, *info);
}

void TDesignRegistryBuilder::declareEvent(const QString &line)
{
    static const QRegularExpression eventLine(QStringLiteral("^event\\s+(\\w+)\\((.*)\\)$"));
    const QRegularExpressionMatch m = eventLine.match(line);
    if (!m.hasMatch())
        fail(QStringLiteral("malformed event: ") + line);
    auto event = std::make_unique<TDesignEventType>();
    event->Name = m.captured(1);
    const QString params = m.captured(2).trimmed();
    if (!params.isEmpty()) {
        for (QString group : params.split(QLatin1Char(';'))) {
            group = group.trimmed();
            TDesignParam::Modifier mod = TDesignParam::None;
            for (const auto &[word, value] : {std::pair{QStringLiteral("var "), TDesignParam::Var},
                                              std::pair{QStringLiteral("const "), TDesignParam::Const},
                                              std::pair{QStringLiteral("out "), TDesignParam::Out}}) {
                if (group.startsWith(word)) {
                    mod = value;
                    group = group.mid(word.size()).trimmed();
                }
            }
            const qsizetype colon = group.indexOf(QLatin1Char(':'));
            if (colon < 0)
                fail(QStringLiteral("parameter without type in ") + line);
            const QString type = group.mid(colon + 1).trimmed();
            for (const QString &name : group.left(colon).split(QLatin1Char(',')))
                event->Params.append(TDesignParam{name.trimmed(), type, mod});
        }
    }
    FRegistry.FEventByName.insert(event->Name.toLower(), event.get());
    FRegistry.FEvents.push_back(std::move(event));
}

void TDesignRegistryBuilder::addText(const char *text)
{
    const QStringList lines = QString::fromLatin1(text).split(QLatin1Char('\n'));
    PendingClass *current = nullptr;
    int number = 0;
    for (const QString &raw : lines) {
        ++number;
        const QString line = raw.trimmed();
        FContext = QStringLiteral("line %1").arg(number);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const bool indented = raw.startsWith(QLatin1Char(' '));
        if (indented) {
            if (!current)
                fail(QStringLiteral("property outside a class"));
            current->propertyLines.append(line);
            continue;
        }
        current = nullptr;
        if (line.startsWith(QLatin1String("enum "))) {
            declareEnum(line, false);
        } else if (line.startsWith(QLatin1String("set "))) {
            declareEnum(line, true);
        } else if (line.startsWith(QLatin1String("event "))) {
            declareEvent(line);
        } else if (line.startsWith(QLatin1String("page "))) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            TPalletePage page;
            page.Name = line.mid(5, colon - 5).trimmed();
            for (const QString &item : line.mid(colon + 1).split(QLatin1Char(','))) {
                const QStringList parts = item.simplified().split(QLatin1Char(' '));
                if (parts.size() != 2)
                    fail(QStringLiteral("malformed palette item ") + item);
                page.Items.append(TPalleteItem{parts.at(0), parts.at(1).toInt()});
            }
            FRegistry.FPalette.append(page);
        } else if (line.startsWith(QLatin1String("class "))) {
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            if (words.size() < 4 || words.at(2) != QLatin1String(":"))
                fail(QStringLiteral("malformed class line: ") + line);
            PendingClass pc;
            pc.name = words.at(1);
            pc.parent = words.at(3) == QLatin1String("-") ? QString() : words.at(3);
            pc.options = words.mid(4);
            pc.line = number;
            FPending.append(pc);
            current = &FPending.last();
        } else {
            fail(QStringLiteral("unknown declaration: ") + line);
        }
    }
    FContext.clear();
}

TDesignClass *TDesignRegistryBuilder::pendingClass(const QString &name) const
{
    return FRegistry.FByName.value(name.toLower());
}

void TDesignRegistryBuilder::resolveType(TDesignProperty &p, const QString &typeName, const PendingClass &pending)
{
    const QString key = typeName.toLower();
    p.FTypeName = typeName;
    if (const TDesignIdentMap *map = FRegistry.FIdentTypes.value(key)) {
        p.FKind = TDesignKind::Integer;
        p.FIdentifiers = map;
    } else if (designregistry_p::integerTypes().contains(key)) {
        p.FKind = TDesignKind::Integer;
    } else if (key == QLatin1String("int64")) {
        p.FKind = TDesignKind::Int64;
    } else if (key == QLatin1String("char")) {
        p.FKind = TDesignKind::Char;
    } else if (key == QLatin1String("boolean")) {
        p.FKind = TDesignKind::Boolean;
        p.FMembers = FRegistry.FEnums.value(key);
    } else if (designregistry_p::floatTypes().contains(key)) {
        p.FKind = TDesignKind::Float;
    } else if (designregistry_p::stringTypes().contains(key)) {
        p.FKind = TDesignKind::String;
    } else if (key == QLatin1String("tbinary")) {
        p.FKind = TDesignKind::Binary;
    } else if (key == QLatin1String("tstringitems")) {
        p.FKind = TDesignKind::Strings;
    } else if (key == QLatin1String("tcolwidths")) {
        p.FKind = TDesignKind::Integers;
    } else if (const TMEnumInfo *set = FRegistry.FSets.value(key)) {
        p.FKind = TDesignKind::Set;
        p.FMembers = set;
    } else if (const TMEnumInfo *e = FRegistry.FEnums.value(key)) {
        p.FKind = TDesignKind::Enumeration;
        p.FMembers = e;
    } else if (const TDesignEventType *event = FRegistry.FEventByName.value(key)) {
        p.FKind = TDesignKind::Method;
        p.FEvent = event;
    } else if (TDesignClass *cls = pendingClass(typeName)) {
        p.FKind = TDesignKind::Class;
        p.FClass = cls;
    } else {
        fail(QStringLiteral("class %1: unknown type %2 of %3").arg(pending.name, typeName, p.FName));
    }
}

void TDesignRegistryBuilder::buildProperties(TDesignClass &cls, const PendingClass &pending)
{
    auto add = [&](const QString &name, const QString &typeName, const QString &rest) {
        auto p = std::make_unique<TDesignProperty>();
        p->FName = name;
        p->FOwner = &cls;
        resolveType(*p, typeName, pending);
        // rest: [= default] [@option ...]
        QString options = rest;
        const qsizetype at = rest.indexOf(QLatin1String(" @"));
        QString head = at < 0 ? rest : rest.left(at);
        options = at < 0 ? QString() : rest.mid(at);
        head = head.trimmed();
        if (rest.startsWith(QLatin1Char('@'))) {
            head.clear();
            options = QLatin1Char(' ') + rest;
        }
        if (head.startsWith(QLatin1Char('='))) {
            p->FDefault = head.mid(1).trimmed();
            try {
                readFormText("object A: T\r\n  V = " + p->FDefault.toLatin1() + "\r\nend\r\n");
            } catch (const EFormStreamError &) {
                fail(QStringLiteral("class %1: bad default of %2: %3").arg(pending.name, name, p->FDefault));
            }
        } else if (!head.isEmpty()) {
            fail(QStringLiteral("class %1: unexpected text after %2: %3").arg(pending.name, name, head));
        }
        for (const QString &option : options.split(QLatin1String(" @"), Qt::SkipEmptyParts)) {
            const QString o = option.trimmed();
            if (o == QLatin1String("always"))
                p->FStored = TDesignStored::Always;
            else if (o == QLatin1String("never"))
                p->FStored = TDesignStored::Never;
            else if (o.startsWith(QLatin1String("unless="))) {
                p->FStored = TDesignStored::UnlessParent;
                p->FStoredUnless = o.mid(7);
            } else if (o == QLatin1String("defined"))
                p->FDefined = true;
            else if (o == QLatin1String("readonly"))
                p->FReadOnly = true;
            else
                fail(QStringLiteral("class %1: unknown option %2").arg(pending.name, o));
        }
        cls.FOwn.push_back(std::move(p));
    };
    for (const QString &line : pending.propertyLines) {
        if (line.startsWith(QLatin1String("events "))) {
            for (const QString &name : line.mid(7).simplified().split(QLatin1Char(' '))) {
                const QString type = designregistry_p::standardEventType(name);
                if (type.isEmpty())
                    fail(QStringLiteral("class %1: event %2 needs its type").arg(pending.name, name));
                add(name, type, QString());
            }
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            fail(QStringLiteral("class %1: malformed property %2").arg(pending.name, line));
        const QString name = line.left(colon).trimmed();
        QString rest = line.mid(colon + 1).trimmed();
        const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[\\s=@]")));
        const QString typeName = end < 0 ? rest : rest.left(end);
        add(name, typeName, end < 0 ? QString() : rest.mid(end).trimmed());
    }
}

void TDesignRegistryBuilder::computeAll(TDesignClass &cls, QSet<const TDesignClass *> &done)
{
    if (done.contains(&cls))
        return;
    QList<const TDesignProperty *> published;
    QList<const TDesignProperty *> defined;
    if (cls.FParent) {
        computeAll(*const_cast<TDesignClass *>(cls.FParent), done);
        for (const TDesignProperty *p : cls.FParent->FAll)
            (p->IsDefined() ? defined : published).append(p);
    }
    auto placeIn = [](QList<const TDesignProperty *> &list, const TDesignProperty *p) {
        for (const TDesignProperty *&existing : list) {
            if (existing->Name().compare(p->Name(), Qt::CaseInsensitive) == 0) {
                existing = p;
                return;
            }
        }
        list.append(p);
    };
    for (const auto &p : cls.FOwn)
        placeIn(p->IsDefined() ? defined : published, p.get());
    // A published property hides a defined one of its name (a control's Left and Top).
    defined.removeIf([&published](const TDesignProperty *d) {
        for (const TDesignProperty *p : published) {
            if (p->Name().compare(d->Name(), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    });
    cls.FAll = published + defined;
    cls.FIndex.clear();
    for (int i = 0; i < cls.FAll.size(); ++i)
        cls.FIndex.insert(cls.FAll.at(i)->Name().toLower(), i);
    done.insert(&cls);
}

void TDesignRegistryBuilder::finish()
{
    // Classes first, so that properties may name classes declared later.
    for (const PendingClass &pc : FPending) {
        FContext = QStringLiteral("class %1").arg(pc.name);
        if (FRegistry.FByName.contains(pc.name.toLower()))
            fail(QStringLiteral("declared twice"));
        auto cls = std::make_unique<TDesignClass>();
        cls->FName = pc.name;
        FRegistry.FByName.insert(pc.name.toLower(), cls.get());
        FRegistry.FClasses.push_back(std::move(cls));
    }
    static const QHash<QString, TDesignClass::Role> roles = {
        {QStringLiteral("persistent"), TDesignClass::Role::Persistent},
        {QStringLiteral("component"), TDesignClass::Role::Component},
        {QStringLiteral("control"), TDesignClass::Role::Control},
        {QStringLiteral("collection"), TDesignClass::Role::Collection},
        {QStringLiteral("item"), TDesignClass::Role::CollectionItem},
        {QStringLiteral("strings"), TDesignClass::Role::Strings},
        {QStringLiteral("graphic"), TDesignClass::Role::Graphic}};
    // Parents and options, in declaration order (a parent is always declared before its children).
    for (const PendingClass &pc : FPending) {
        FContext = QStringLiteral("class %1").arg(pc.name);
        TDesignClass *cls = pendingClass(pc.name);
        bool roleGiven = false;
        if (!pc.parent.isEmpty()) {
            TDesignClass *parent = pendingClass(pc.parent);
            if (!parent)
                fail(QStringLiteral("unknown parent ") + pc.parent);
            cls->FParent = parent;
            cls->FRole = parent->FRole;
            cls->FItemClass = parent->FItemClass;
        }
        for (const QString &option : pc.options) {
            if (roles.contains(option)) {
                cls->FRole = roles.value(option);
                roleGiven = true;
            } else if (option == QLatin1String("designer")) {
                cls->FDesignerClass = true;
            } else if (option.startsWith(QLatin1String("items="))) {
                cls->FItemClassName = option.mid(6);
            } else {
                fail(QStringLiteral("unknown option ") + option);
            }
        }
        (void)roleGiven;
    }
    for (const PendingClass &pc : FPending) {
        FContext = QStringLiteral("class %1").arg(pc.name);
        TDesignClass *cls = pendingClass(pc.name);
        if (!cls->FItemClassName.isEmpty()) {
            cls->FItemClass = pendingClass(cls->FItemClassName);
            if (!cls->FItemClass)
                fail(QStringLiteral("unknown item class ") + cls->FItemClassName);
        }
        buildProperties(*cls, pc);
    }
    QSet<const TDesignClass *> done;
    for (const auto &cls : FRegistry.FClasses)
        computeAll(*cls, done);
    // Stored-unless properties name a Boolean of their class.
    for (const auto &cls : FRegistry.FClasses) {
        FContext = QStringLiteral("class %1").arg(cls->Name());
        for (const TDesignProperty *p : cls->FAll) {
            if (p->Stored() == TDesignStored::UnlessParent) {
                const TDesignProperty *flag = cls->FindProperty(p->StoredUnless());
                if (!flag || flag->Kind() != TDesignKind::Boolean)
                    fail(QStringLiteral("%1 is stored unless %2, which is no Boolean of the class")
                             .arg(p->Name(), p->StoredUnless()));
            }
        }
    }
    for (const TPalletePage &page : FRegistry.FPalette) {
        FContext = QStringLiteral("palette page %1").arg(page.Name);
        for (const TPalleteItem &item : page.Items) {
            TDesignClass *cls = pendingClass(item.ClassName);
            if (!cls || !cls->FDesignerClass)
                fail(QStringLiteral("unknown designer class ") + item.ClassName);
            cls->FPage = page.Name;
            cls->FImage = item.ImageIndex;
        }
    }
    FContext.clear();
}
