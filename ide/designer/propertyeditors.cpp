#include "ide/designer/propertyeditors.h"

#include "ide/designer/designereditors.h"

#include "ide/designer/dfmanalyzer.h"
#include "ide/designer/dfmresources.h"
#include "ide/designer/designstream.h"
#include "ide/designer/propertydialogs.h"
#include "ide/designer/standins.h"

#include "core/errors.h"

#include <QBuffer>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

namespace propertyeditors_p {
namespace {

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

[[noreturn]] void invalidValue() { throw EDravexUserError(QStringLiteral("Invalid property value")); }

QString lastPart(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

const FormValue *collectionOf(const FormObject &component, const QString &collection)
{
    for (const FormProperty &p : component.properties) {
        if (sameText(p.name, collection) && p.value.kind == FormValue::Kind::Collection)
            return &p.value;
    }
    return nullptr;
}

std::optional<FormValue> parseDefaultText(const QString &text)
{
    try {
        const FormObject parsed = readFormText("object A: T\r\n  V = " + text.toLatin1() + "\r\nend\r\n");
        if (!parsed.properties.empty())
            return parsed.properties.front().value;
    } catch (const KorvelError &) {
    }
    return std::nullopt;
}

QString displayValue(const std::optional<FormValue> &value)
{
    if (!value)
        return QString();
    switch (value->kind) {
    case FormValue::Kind::Integer: return QString::number(value->integer);
    case FormValue::Kind::Set: {
        QStringList members;
        for (const QString &m : value->members)
            members.append(m.trimmed());
        return QStringLiteral("[%1]").arg(members.join(QLatin1Char(',')));
    }
    case FormValue::Kind::String:
    case FormValue::Kind::Identifier:
    case FormValue::Kind::Float: return value->text;
    default: return QString();
    }
}

// The colour to paint for a colour value.
QColor colourOf(const std::optional<FormValue> &value, const QPalette &palette)
{
    if (!value)
        return QColor();
    FormObject holder;
    holder.className = QStringLiteral("CShape");
    holder.setProperty(QStringLiteral("Brush.Color"), *value);
    Q_UNUSED(palette);
    return TStandInContext(holder, {&holder}).Color(QStringLiteral("Brush.Color"));
}

// A row per member of a set: True while the member is in it.
class SetElementEditor : public TPropertyEditor {
public:
    SetElementEditor(const TSetPropertyEditor &owner, QString member) : FOwner(owner), FMember(std::move(member)) {}
    QString Name() const override { return FMember; }
    QString TypeName() const override { return QStringLiteral("Boolean"); }
    unsigned Attributes() const override { return paValueList | paMultiSelect; }
    QStringList GetValues() const override { return {QStringLiteral("False"), QStringLiteral("True")}; }
    QString GetValue() const override
    {
        if (!FOwner.AllEqual())
            return QString();
        return contains(FOwner.ValueOf(0)) ? QStringLiteral("True") : QStringLiteral("False");
    }
    void SetValue(const QString &text) override
    {
        bool on;
        if (sameText(text, QStringLiteral("True")))
            on = true;
        else if (sameText(text, QStringLiteral("False")))
            on = false;
        else
            invalidValue();
        QStringList members;
        if (const std::optional<FormValue> v = FOwner.ValueOf(0); v && v->kind == FormValue::Kind::Set) {
            for (const QString &m : v->members)
                members.append(m.trimmed());
        }
        members.removeIf([this](const QString &m) { return sameText(m, FMember); });
        if (on) {
            // Members keep the order their type declares.
            members.append(FMember);
            const TMEnumInfo *info = FOwner.Property().Members();
            std::stable_sort(members.begin(), members.end(), [info](const QString &a, const QString &b) {
                return info->IndexOf(a.toLatin1(), Qt::CaseInsensitive) < info->IndexOf(b.toLatin1(), Qt::CaseInsensitive);
            });
        }
        const_cast<TSetPropertyEditor &>(FOwner).SetFormValue(FormValue::set(members));
    }

private:
    bool contains(const std::optional<FormValue> &v) const
    {
        if (!v || v->kind != FormValue::Kind::Set)
            return false;
        for (const QString &m : v->members) {
            if (sameText(m.trimmed(), FMember))
                return true;
        }
        return false;
    }
    const TSetPropertyEditor &FOwner;
    QString FMember;
};

TDesignEditContext subContext(const TDesignEditContext &c, const TDesignProperty *p, const TDesignClass *owner)
{
    TDesignEditContext sub = c;
    sub.Path = c.Path + QLatin1Char('.') + p->Name();
    sub.Property = p;
    sub.OwnerClass = owner;
    return sub;
}

void sortByName(std::vector<std::unique_ptr<TPropertyEditor>> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a->Name().compare(b->Name(), Qt::CaseInsensitive) < 0;
    });
}

} // namespace
} // namespace propertyeditors_p

// ---- Targets ----------------------------------------------------------------------------------------

const FormObject *TargetComponent(TDesignDocument &document, const TDesignTarget &target)
{
    return document.Find(target.Component);
}

const TDesignClass *TargetClass(TDesignDocument &document, const TDesignTarget &target)
{
    const FormObject *component = TargetComponent(document, target);
    if (!component)
        return nullptr;
    const TDesignClass *cls = DesignClassOf(*component, document.IsRoot(target.Component));
    if (!target.IsItem() || !cls)
        return cls;
    const TDesignProperty *collection = cls->ResolvePath(target.Collection);
    return collection && collection->ClassType() ? collection->ClassType()->ItemClass() : nullptr;
}

std::optional<FormValue> ReadTargetValue(TDesignDocument &document, const TDesignTarget &target, const QString &path)
{
    const FormObject *component = TargetComponent(document, target);
    if (!component)
        return std::nullopt;
    if (!target.IsItem())
        return TStandInContext::ValueOf(*component, document.IsRoot(target.Component), path);
    const FormValue *collection = propertyeditors_p::collectionOf(*component, target.Collection);
    if (collection && target.Item >= 0 && target.Item < int(collection->collection.size())) {
        for (const FormProperty &p : collection->collection.at(size_t(target.Item)).properties) {
            if (propertyeditors_p::sameText(p.name, path))
                return p.value;
        }
    }
    const TDesignClass *itemClass = TargetClass(document, target);
    const TDesignProperty *p = itemClass ? itemClass->ResolvePath(path) : nullptr;
    if (!p || !p->HasDefault())
        return std::nullopt;
    return propertyeditors_p::parseDefaultText(p->DefaultText());
}

// ---- The base ---------------------------------------------------------------------------------------

TDesignPropertyEditor::TDesignPropertyEditor(TDesignEditContext context) : FContext(std::move(context)) {}

QString TDesignPropertyEditor::Name() const { return propertyeditors_p::lastPart(FContext.Path); }

QString TDesignPropertyEditor::TypeName() const { return FContext.Property ? FContext.Property->TypeName() : QString(); }

unsigned TDesignPropertyEditor::Attributes() const
{
    return paMultiSelect | (FContext.Property && FContext.Property->IsReadOnly() ? paReadOnly : 0u);
}

std::optional<FormValue> TDesignPropertyEditor::ValueOf(int i) const
{
    if (i < 0 || i >= FContext.Targets.size())
        return std::nullopt;
    return ReadTargetValue(FContext.Host->Document(), FContext.Targets.at(i), FContext.Path);
}

bool TDesignPropertyEditor::AllEqual() const
{
    const std::optional<FormValue> first = ValueOf(0);
    for (int i = 1; i < FContext.Targets.size(); ++i) {
        if (ValueOf(i) != first)
            return false;
    }
    return true;
}

QString TDesignPropertyEditor::DisplayOf(const std::optional<FormValue> &value) const { return propertyeditors_p::displayValue(value); }

QString TDesignPropertyEditor::GetValue() const { return AllEqual() ? DisplayOf(ValueOf(0)) : QString(); }

void TDesignPropertyEditor::SetValue(const QString &text) { SetFormValue(FormValue::stringValue(text)); }

bool TDesignPropertyEditor::IsModified() const
{
    TDesignDocument &document = FContext.Host->Document();
    for (const TDesignTarget &t : FContext.Targets) {
        const FormObject *component = TargetComponent(document, t);
        if (!component || t.IsItem())
            continue;
        for (const FormProperty &p : component->properties) {
            if (propertyeditors_p::sameText(p.name, FContext.Path))
                return true;
        }
    }
    return false;
}

void TDesignPropertyEditor::SetFormValue(const std::optional<FormValue> &value)
{
    FContext.Host->WriteValue(FContext.Targets, FContext.Path, value);
}

// ---- Integers ---------------------------------------------------------------------------------------

unsigned TIntegerPropertyEditor::Attributes() const
{
    unsigned a = TDesignPropertyEditor::Attributes();
    if (Property().Identifiers())
        a |= paValueList | paSortList;
    return a;
}

QStringList TIntegerPropertyEditor::GetValues() const
{
    QStringList out;
    if (const TDesignIdentMap *map = Property().Identifiers()) {
        for (const auto &e : map->Entries())
            out.append(e.first);
    }
    return out;
}

QString TIntegerPropertyEditor::DisplayOf(const std::optional<FormValue> &value) const
{
    if (value && value->kind == FormValue::Kind::Integer) {
        if (const TDesignIdentMap *map = Property().Identifiers()) {
            const QString ident = map->IntToIdent(value->integer);
            if (!ident.isEmpty())
                return ident;
        }
    }
    return propertyeditors_p::displayValue(value);
}

void TIntegerPropertyEditor::SetValue(const QString &text)
{
    const QString t = text.trimmed();
    const TDesignIdentMap *map = Property().Identifiers();
    qint64 number = 0;
    if (map && map->IdentToInt(t, &number)) {
        // The name as the map spells it.
        SetFormValue(FormValue::identifier(map->IntToIdent(number).isEmpty() ? t : map->IntToIdent(number)));
        return;
    }
    bool ok = false;
    number = t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    const bool int64 = Property().Kind() == TDesignKind::Int64;
    if (!ok || (!int64 && (number < INT32_MIN || number > UINT32_MAX)))
        throw EDravexUserError(QStringLiteral("'%1' is not a valid integer value").arg(t));
    // A number that has a name is written by its name.
    if (map && !map->IntToIdent(number).isEmpty())
        SetFormValue(FormValue::identifier(map->IntToIdent(number)));
    else
        SetFormValue(FormValue::integerValue(number));
}

unsigned TColorPropertyEditor::Attributes() const { return TIntegerPropertyEditor::Attributes() | paDialog | paOwnerDraw; }

void TColorPropertyEditor::Edit()
{
    QColor colour = propertyeditors_p::colourOf(ValueOf(0), QPalette());
    if (!TPropertyEditorHooks::ChooseColor || !TPropertyEditorHooks::ChooseColor(colour) || !colour.isValid())
        return;
    // The design's number is blue, green, red from the high byte down.
    const qint64 number = (qint64(colour.blue()) << 16) | (qint64(colour.green()) << 8) | qint64(colour.red());
    SetValue(QString::number(number));
}

void TColorPropertyEditor::PaintValue(QPainter &painter, const QRect &rect, const QPalette &palette, bool selected) const
{
    const QString text = GetValue();
    const QColor colour = AllEqual() ? propertyeditors_p::colourOf(ValueOf(0), palette) : QColor();
    const QRect swatch(rect.left() + 3, rect.top() + (rect.height() - 10) / 2, 10, 10);
    if (colour.isValid()) {
        painter.fillRect(swatch, colour);
        painter.setPen(palette.color(QPalette::Shadow));
        painter.drawRect(swatch);
    }
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(rect.adjusted(17, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// ---- Characters, enumerations, sets, floats, strings ------------------------------------------------

QString TCharPropertyEditor::DisplayOf(const std::optional<FormValue> &value) const
{
    if (!value)
        return QString();
    const QString t = value->text;
    if (value->kind == FormValue::Kind::Integer)
        return QStringLiteral("#%1").arg(value->integer);
    if (t.isEmpty())
        return QStringLiteral("#0");
    const ushort c = t.at(0).unicode();
    return c < 32 || c > 126 ? QStringLiteral("#%1").arg(c) : QString(t.at(0));
}

void TCharPropertyEditor::SetValue(const QString &text)
{
    QChar c;
    if (text.isEmpty()) {
        c = QChar(0);
    } else if (text.size() > 1 && text.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const int code = text.mid(1).toInt(&ok);
        if (!ok || code < 0 || code > 255)
            propertyeditors_p::invalidValue();
        c = QChar(code);
    } else if (text.size() == 1) {
        c = text.at(0);
    } else {
        propertyeditors_p::invalidValue();
    }
    SetFormValue(FormValue::stringValue(QString(c)));
}

unsigned TEnumPropertyEditor::Attributes() const { return TDesignPropertyEditor::Attributes() | paValueList; }

QStringList TEnumPropertyEditor::GetValues() const
{
    QStringList out;
    if (const TMEnumInfo *m = Property().Members()) {
        for (const QByteArray &name : m->Names())
            out.append(QString::fromLatin1(name));
    }
    return out;
}

void TEnumPropertyEditor::SetValue(const QString &text)
{
    const TMEnumInfo *m = Property().Members();
    const int at = m ? m->IndexOf(text.trimmed().toLatin1(), Qt::CaseInsensitive) : -1;
    if (at < 0)
        propertyeditors_p::invalidValue();
    SetFormValue(FormValue::identifier(QString::fromLatin1(m->NameOf(at))));
}

unsigned TSetPropertyEditor::Attributes() const { return TDesignPropertyEditor::Attributes() | paSubProperties; }

QString TSetPropertyEditor::DisplayOf(const std::optional<FormValue> &value) const
{
    if (!value)
        return QStringLiteral("[]");
    return propertyeditors_p::displayValue(value);
}

void TSetPropertyEditor::SetValue(const QString &text)
{
    QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        propertyeditors_p::invalidValue();
    t = t.mid(1, t.size() - 2);
    const TMEnumInfo *m = Property().Members();
    QStringList members;
    for (const QString &part : t.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int at = m ? m->IndexOf(part.trimmed().toLatin1(), Qt::CaseInsensitive) : -1;
        if (at < 0)
            propertyeditors_p::invalidValue();
        const QString name = QString::fromLatin1(m->NameOf(at));
        if (!members.contains(name))
            members.append(name);
    }
    std::stable_sort(members.begin(), members.end(), [m](const QString &a, const QString &b) {
        return m->IndexOf(a.toLatin1()) < m->IndexOf(b.toLatin1());
    });
    SetFormValue(FormValue::set(members));
}

std::vector<std::unique_ptr<TPropertyEditor>> TSetPropertyEditor::GetProperties() const
{
    std::vector<std::unique_ptr<TPropertyEditor>> rows;
    if (const TMEnumInfo *m = Property().Members()) {
        for (const QByteArray &name : m->Names())
            rows.push_back(std::make_unique<propertyeditors_p::SetElementEditor>(*this, QString::fromLatin1(name)));
    }
    return rows;
}

void TFloatPropertyEditor::SetValue(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw EDravexUserError(QStringLiteral("'%1' is not a valid floating point value").arg(text.trimmed()));
    SetFormValue(FormValue::floatValue(QString::number(v, 'g', 15)));
}

void TStringPropertyEditor::SetValue(const QString &text) { SetFormValue(FormValue::stringValue(text)); }

// ---- Sub-objects ------------------------------------------------------------------------------------

unsigned TClassPropertyEditor::Attributes() const { return paMultiSelect | paSubProperties | paReadOnly; }

QString TClassPropertyEditor::GetValue() const { return QStringLiteral("(%1)").arg(TypeName()); }

std::vector<std::unique_ptr<TPropertyEditor>> TClassPropertyEditor::GetProperties() const
{
    std::vector<std::unique_ptr<TPropertyEditor>> rows;
    const TDesignClass *cls = Property().ClassType();
    if (!cls)
        return rows;
    for (const TDesignProperty *p : cls->PublishedProperties()) {
        if (p->Kind() == TDesignKind::Method)
            continue;
        rows.push_back(CreatePropertyEditor(propertyeditors_p::subContext(FContext, p, cls)));
    }
    propertyeditors_p::sortByName(rows);
    return rows;
}

bool TClassPropertyEditor::IsModified() const
{
    TDesignDocument &document = FContext.Host->Document();
    const QString prefix = FContext.Path + QLatin1Char('.');
    for (const TDesignTarget &t : FContext.Targets) {
        const FormObject *component = TargetComponent(document, t);
        if (!component || t.IsItem())
            continue;
        for (const FormProperty &p : component->properties) {
            if (p.name.startsWith(prefix, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

unsigned TFontPropertyEditor::Attributes() const { return paMultiSelect | paSubProperties | paDialog | paNotTyped; }

void TFontPropertyEditor::Edit()
{
    const FormObject *component = TargetComponent(FContext.Host->Document(), FContext.Targets.value(0));
    if (!component || !TPropertyEditorHooks::ChooseFont)
        return;
    const TDesignTarget &first = FContext.Targets.first();
    const QList<const FormObject *> ancestors = FContext.Host->Document().AncestorsOf(first.Component);
    QFont font = TStandInContext::FontOf(*component, ancestors);
    if (!TPropertyEditorHooks::ChooseFont(font))
        return;
    // The dialog's choice becomes the font's name, height and style, as one step per part.
    IDesignEditHost *host = FContext.Host;
    const QString path = FContext.Path;
    host->WriteValue(FContext.Targets, path + QStringLiteral(".Name"), FormValue::stringValue(font.family()));
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    host->WriteValue(FContext.Targets, path + QStringLiteral(".Height"), FormValue::integerValue(-pixels));
    QStringList style;
    if (font.bold())
        style.append(QStringLiteral("fsBold"));
    if (font.italic())
        style.append(QStringLiteral("fsItalic"));
    if (font.underline())
        style.append(QStringLiteral("fsUnderline"));
    if (font.strikeOut())
        style.append(QStringLiteral("fsStrikeOut"));
    host->WriteValue(FContext.Targets, path + QStringLiteral(".Style"), FormValue::set(style));
}

// ---- References -------------------------------------------------------------------------------------

unsigned TComponentPropertyEditor::Attributes() const { return TDesignPropertyEditor::Attributes() | paValueList | paSortList; }

QStringList TComponentPropertyEditor::GetValues() const
{
    TDesignDocument &document = FContext.Host->Document();
    QStringList out;
    for (const QString &name : document.ComponentNames()) {
        const FormObject *block = document.Find(name);
        const TDesignClass *cls = block ? TDesignRegistry::instance().FindClass(block->className) : nullptr;
        if (!cls || !cls->InheritsFrom(TypeName()))
            continue;
        bool self = false;
        for (const TDesignTarget &t : FContext.Targets)
            self = self || (!t.IsItem() && propertyeditors_p::sameText(t.Component, name));
        if (!self)
            out.append(name);
    }
    return out;
}

void TComponentPropertyEditor::SetValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        SetFormValue(std::nullopt);
        return;
    }
    for (const QString &name : GetValues()) {
        if (propertyeditors_p::sameText(name, t)) {
            SetFormValue(FormValue::identifier(name));
            return;
        }
    }
    propertyeditors_p::invalidValue();
}

// ---- Collections and string lists -------------------------------------------------------------------

unsigned TCollectionPropertyEditor::Attributes() const { return paDialog | paNotTyped; }

QString TCollectionPropertyEditor::GetValue() const { return QStringLiteral("(%1)").arg(TypeName()); }

void TCollectionPropertyEditor::Edit()
{
    const TDesignTarget &target = FContext.Targets.value(0);
    if (target.Component.isEmpty() || target.IsItem())
        return;
    RunCollectionEditor(*FContext.Host, target.Component, FContext.Path);
}

unsigned TStringsPropertyEditor::Attributes() const { return paDialog | paNotTyped; }

QString TStringsPropertyEditor::GetValue() const { return QStringLiteral("(%1)").arg(TypeName()); }

QStringList TStringsPropertyEditor::Lines() const
{
    QStringList out;
    const std::optional<FormValue> v =
        ReadTargetValue(FContext.Host->Document(), FContext.Targets.value(0), FContext.Path + QStringLiteral(".Strings"));
    if (v && v->kind == FormValue::Kind::List) {
        for (const FormValue &item : v->items)
            out.append(item.text);
    }
    return out;
}

void TStringsPropertyEditor::SetLines(const QStringList &lines)
{
    const QString path = FContext.Path + QStringLiteral(".Strings");
    if (lines.isEmpty()) {
        FContext.Host->WriteValue(FContext.Targets, path, std::nullopt);
        return;
    }
    std::vector<FormValue> items;
    for (const QString &line : lines)
        items.push_back(FormValue::stringValue(line));
    FContext.Host->WriteValue(FContext.Targets, path, FormValue::list(std::move(items)));
}

bool TStringsPropertyEditor::IsModified() const { return !Lines().isEmpty(); }

void TStringsPropertyEditor::Edit()
{
    QStringList lines = Lines();
    if (RunStringsEditor(FContext.Host->DialogParent(), Name(), lines))
        SetLines(lines);
}

// ---- Pictures ---------------------------------------------------------------------------------------

unsigned TGraphicPropertyEditor::Attributes() const { return paDialog; }

QString TGraphicPropertyEditor::dataPath() const { return FContext.Path + QStringLiteral(".Data"); }

QString TGraphicPropertyEditor::GetValue() const
{
    const std::optional<FormValue> v = ReadTargetValue(FContext.Host->Document(), FContext.Targets.value(0), dataPath());
    if (!v || v->kind != FormValue::Kind::Binary || v->bytes.isEmpty())
        return QStringLiteral("(None)");
    if (Property().ClassType() && Property().ClassType()->InheritsFrom(u"TPicture")) {
        const int n = quint8(v->bytes.at(0));
        return QStringLiteral("(%1)").arg(QString::fromLatin1(v->bytes.mid(1, n)));
    }
    return QStringLiteral("(%1)").arg(TypeName());
}

bool TGraphicPropertyEditor::IsModified() const { return GetValue() != QLatin1String("(None)"); }

void TGraphicPropertyEditor::SetValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || propertyeditors_p::sameText(t, QStringLiteral("(None)"))) {
        FContext.Host->WriteValue(FContext.Targets, dataPath(), std::nullopt);
        return;
    }
    if (t == GetValue())
        return;
    propertyeditors_p::invalidValue();
}

void TGraphicPropertyEditor::Edit()
{
    if (!TPropertyEditorHooks::ChooseFile)
        return;
    const QString file = TPropertyEditorHooks::ChooseFile(
        QStringLiteral("All pictures (*.bmp *.ico *.jpg *.jpeg *.gif *.png);;Bitmaps (*.bmp);;Icons (*.ico)"));
    if (!file.isEmpty())
        LoadFromFile(file);
}

void TGraphicPropertyEditor::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EDravexUserError(QStringLiteral("Cannot open file \"%1\".").arg(fileName));
    QByteArray bytes = f.readAll();
    QImage image;
    if (!image.loadFromData(bytes))
        throw EDravexUserError(QStringLiteral("\"%1\" is not a picture file.").arg(QFileInfo(fileName).fileName()));
    const QString ext = QFileInfo(fileName).suffix().toLower();
    auto encode = [&image](const char *format) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return out;
    };
    auto sized = [](const QByteArray &data) {
        char size[4];
        qToLittleEndian(quint32(data.size()), size);
        return QByteArray(size, 4) + data;
    };
    const TDesignClass *cls = Property().ClassType();
    QByteArray data;
    if (cls && cls->InheritsFrom(u"TPicture")) {
        // A picture keeps its kind; kinds the streaming system does not know become bitmaps.
        QString pictureClass = ext == QLatin1String("ico") ? QStringLiteral("TIcon") : PictureClassForExtension(ext);
        if (pictureClass.isEmpty() || pictureClass == QLatin1String("TMetaFile")) {
            pictureClass = QStringLiteral("TBitmap");
            bytes = encode("BMP");
        }
        const QByteArray name = pictureClass.toLatin1();
        data = QByteArray(1, char(name.size())) + name + sized(bytes);
    } else if (cls && cls->InheritsFrom(u"TIcon")) {
        data = ext == QLatin1String("ico") ? bytes : encode("ICO");
    } else {
        data = sized(ext == QLatin1String("bmp") ? bytes : encode("BMP"));
    }
    FContext.Host->WriteValue(FContext.Targets, dataPath(), FormValue::binary(data));
}

// ---- Events -----------------------------------------------------------------------------------------

unsigned TMethodPropertyEditor::Attributes() const { return paMultiSelect | paValueList | paSortList; }

QStringList TMethodPropertyEditor::GetValues() const
{
    QStringList out;
    TCodeDesigner *code = FContext.Host->CodeDesigner();
    if (code && Property().EventType())
        code->GetMethods(*Property().EventType(), out);
    return out;
}

QString TMethodPropertyEditor::DefaultMethodName() const
{
    const TDesignTarget &target = FContext.Targets.value(0);
    QString component = target.Component;
    if (FContext.Host->Document().IsRoot(component))
        component = QStringLiteral("Form");
    QString event = Name();
    if (event.startsWith(QLatin1String("On")))
        event = event.mid(2);
    return component + event;
}

void TMethodPropertyEditor::SetValue(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        SetFormValue(std::nullopt);
        return;
    }
    if (!IsDesignIdentifier(name) || !IsServerMemberName(name))
        throw EDravexUserError(QStringLiteral("'%1' is not a valid method name").arg(name));
    TCodeDesigner *code = FContext.Host->CodeDesigner();
    const TDesignEventType *event = Property().EventType();
    if (code && event && !code->MethodExists(name)) {
        const std::optional<FormValue> old = AllEqual() ? ValueOf(0) : std::nullopt;
        const QString oldName = old && old->kind == FormValue::Kind::Identifier ? old->text : QString();
        if (!oldName.isEmpty() && code->MethodExists(oldName)) {
            // The handler takes the new name everywhere it is bound.
            code->RenameMethod(oldName, name);
            FContext.Host->Document().Edit(QStringLiteral("Rename %1").arg(oldName), [&](FormObject &root) {
                std::function<void(FormObject &, bool)> rebind = [&](FormObject &block, bool isRoot) {
                    const TDesignClass *cls = DesignClassOf(block, isRoot);
                    for (FormProperty &p : block.properties) {
                        const TDesignProperty *dp = cls ? cls->ResolvePath(p.name) : nullptr;
                        if (dp && dp->Kind() == TDesignKind::Method && p.value.kind == FormValue::Kind::Identifier
                            && propertyeditors_p::sameText(p.value.text, oldName))
                            p.value.text = name;
                    }
                    for (FormObject &child : block.children)
                        rebind(child, false);
                };
                rebind(root, true);
            });
            return;
        }
        code->CreateMethod(name, *event);
    }
    SetFormValue(FormValue::identifier(name));
}

void TMethodPropertyEditor::Activate()
{
    const std::optional<FormValue> current = AllEqual() ? ValueOf(0) : std::nullopt;
    QString name = current && current->kind == FormValue::Kind::Identifier ? current->text : QString();
    if (name.isEmpty()) {
        name = DefaultMethodName();
        SetValue(name);
    } else if (TCodeDesigner *code = FContext.Host->CodeDesigner(); code && !code->MethodExists(name) && Property().EventType()) {
        code->CreateMethod(name, *Property().EventType());
    }
    if (TCodeDesigner *code = FContext.Host->CodeDesigner())
        code->ShowMethod(name);
}

// ---- Name -------------------------------------------------------------------------------------------

TNamePropertyEditor::TNamePropertyEditor(IDesignEditHost *host, QString component) : FHost(host), FComponent(std::move(component)) {}

unsigned TNamePropertyEditor::Attributes() const { return FHost->Document().IsRoot(FComponent) ? paReadOnly : 0u; }

void TNamePropertyEditor::SetValue(const QString &text)
{
    const QString name = text.trimmed();
    if (name == FComponent)
        return;
    FHost->RenameComponent(FComponent, name);
    FComponent = name;
}

// ---- The registry -----------------------------------------------------------------------------------

TPropertyEditorRegistry &TPropertyEditorRegistry::instance()
{
    static TPropertyEditorRegistry registry = [] {
        TPropertyEditorRegistry made;
        RegisterKorvelDesignerEditors(made);
        return made;
    }();
    return registry;
}

void TPropertyEditorRegistry::Register(const QString &typeName, const QString &className, const QString &propertyName,
                                       TPropertyEditorFactory factory)
{
    FEntries.append(Entry{typeName, className, propertyName, std::move(factory)});
}

void TPropertyEditorRegistry::Clear() { FEntries.clear(); }

TPropertyEditorFactory TPropertyEditorRegistry::Find(const QString &typeName, const TDesignClass &ownerClass,
                                                      const QString &propertyName) const
{
    const Entry *best = nullptr;
    int bestClass = -1000000, bestName = -1;
    for (const Entry &e : FEntries) {
        if (!propertyeditors_p::sameText(e.typeName, typeName))
            continue;
        if (!e.propertyName.isEmpty() && !propertyeditors_p::sameText(e.propertyName, propertyName))
            continue;
        int classScore = -1;
        if (!e.className.isEmpty()) {
            // The nearer the registered class is to the component's own, the better it fits.
            int distance = 0;
            const TDesignClass *c = &ownerClass;
            for (; c && !propertyeditors_p::sameText(c->Name(), e.className); c = c->Parent())
                ++distance;
            if (!c)
                continue;
            classScore = 1000 - distance;
        }
        const int nameScore = e.propertyName.isEmpty() ? 0 : 1;
        if (!best || classScore > bestClass || (classScore == bestClass && nameScore >= bestName)) {
            best = &e;
            bestClass = classScore;
            bestName = nameScore;
        }
    }
    return best ? best->factory : TPropertyEditorFactory();
}

std::unique_ptr<TDesignPropertyEditor> CreatePropertyEditor(const TDesignEditContext &context)
{
    const TDesignProperty &p = *context.Property;
    if (context.OwnerClass) {
        if (TPropertyEditorFactory custom = TPropertyEditorRegistry::instance().Find(p.TypeName(), *context.OwnerClass, p.Name())) {
            if (auto editor = custom(context))
                return editor;
        }
    }
    switch (p.Kind()) {
    case TDesignKind::Integer:
    case TDesignKind::Int64:
        if (p.Identifiers() && propertyeditors_p::sameText(p.Identifiers()->TypeName(), QStringLiteral("TColor")))
            return std::make_unique<TColorPropertyEditor>(context);
        return std::make_unique<TIntegerPropertyEditor>(context);
    case TDesignKind::Char: return std::make_unique<TCharPropertyEditor>(context);
    case TDesignKind::Boolean:
    case TDesignKind::Enumeration: return std::make_unique<TEnumPropertyEditor>(context);
    case TDesignKind::Set: return std::make_unique<TSetPropertyEditor>(context);
    case TDesignKind::Float: return std::make_unique<TFloatPropertyEditor>(context);
    case TDesignKind::String: return std::make_unique<TStringPropertyEditor>(context);
    case TDesignKind::Method: return std::make_unique<TMethodPropertyEditor>(context);
    case TDesignKind::Class: {
        const TDesignClass *type = p.ClassType();
        if (!type)
            return std::make_unique<TClassPropertyEditor>(context);
        switch (type->ClassRole()) {
        case TDesignClass::Role::Collection: return std::make_unique<TCollectionPropertyEditor>(context);
        case TDesignClass::Role::Strings: return std::make_unique<TStringsPropertyEditor>(context);
        case TDesignClass::Role::Graphic: return std::make_unique<TGraphicPropertyEditor>(context);
        case TDesignClass::Role::Component:
        case TDesignClass::Role::Control: return std::make_unique<TComponentPropertyEditor>(context);
        default:
            if (type->InheritsFrom(u"TFont"))
                return std::make_unique<TFontPropertyEditor>(context);
            return std::make_unique<TClassPropertyEditor>(context);
        }
    }
    default: return std::make_unique<TDesignPropertyEditor>(context);
    }
}

std::vector<std::unique_ptr<TPropertyEditor>> BuildPropertyEditors(IDesignEditHost *host, const QList<TDesignTarget> &targets,
                                                                   bool events)
{
    std::vector<std::unique_ptr<TPropertyEditor>> rows;
    if (targets.isEmpty())
        return rows;
    TDesignDocument &document = host->Document();
    QList<const TDesignClass *> classes;
    for (const TDesignTarget &t : targets) {
        const TDesignClass *cls = TargetClass(document, t);
        if (!cls)
            return rows;
        classes.append(cls);
    }
    const bool several = targets.size() > 1;
    for (const TDesignProperty *p : classes.first()->PublishedProperties()) {
        if ((p->Kind() == TDesignKind::Method) != events)
            continue;
        // Several components show what they all publish alike.
        bool common = true;
        for (const TDesignClass *other : classes) {
            const TDesignProperty *q = other->FindPublished(p->Name());
            common = common && q && q->Kind() == p->Kind() && propertyeditors_p::sameText(q->TypeName(), p->TypeName());
        }
        if (!common)
            continue;
        TDesignEditContext context{host, targets, p->Name(), p, classes.first()};
        std::unique_ptr<TDesignPropertyEditor> editor = CreatePropertyEditor(context);
        if (several && !(editor->Attributes() & paMultiSelect))
            continue;
        rows.push_back(std::move(editor));
    }
    if (!events && !several && !targets.first().IsItem())
        rows.push_back(std::make_unique<TNamePropertyEditor>(host, document.Find(targets.first().Component)->name));
    propertyeditors_p::sortByName(rows);
    return rows;
}

// ---- Hooks ------------------------------------------------------------------------------------------

std::function<bool(QColor &color)> TPropertyEditorHooks::ChooseColor = [](QColor &color) {
    const QColor chosen = QColorDialog::getColor(color);
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
};

std::function<bool(QFont &font)> TPropertyEditorHooks::ChooseFont = [](QFont &font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font);
    if (ok)
        font = chosen;
    return ok;
};

std::function<QString(const QString &filter)> TPropertyEditorHooks::ChooseFile = [](const QString &filter) {
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Load Picture"), QString(), filter);
};
