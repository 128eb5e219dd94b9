// The stand-in table, the context that reads a control's design as it takes effect, and the
// stand-ins made of the same widgets the run-time engine shows (edits, buttons, memos, check and
// radio boxes, lists, combos, progress bars, group boxes, list and tree views).

#include "ide/designer/standins.h"

#include "ide/designer/designstream.h"
#include "platform/designer/formtext.h"
#include "platform/vcl/vclcolors.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QtEndian>

namespace standins_p {
namespace {

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Defaults are written in design text form ("clWindow", "[akLeft, akTop]", "'OK'"); read once.
std::optional<FormValue> parseDefault(const QString &text)
{
    static QHash<QString, std::optional<FormValue>> cache;
    const auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return *it;
    std::optional<FormValue> value;
    try {
        const FormObject parsed = readFormText("object A: T\r\n  V = " + text.toLatin1() + "\r\nend\r\n");
        if (!parsed.properties.empty())
            value = parsed.properties.front().value;
    } catch (const KorvelError &) {
    }
    cache.insert(text, value);
    return value;
}

const FormProperty *storedProperty(const FormObject &block, const QString &path)
{
    for (const FormProperty &p : block.properties) {
        if (sameText(p.name, path))
            return &p;
    }
    return nullptr;
}

QColor colorOfValue(const FormValue &v)
{
    const QPalette palette = QGuiApplication::palette();
    qint64 number = 0;
    if (v.kind == FormValue::Kind::Integer)
        number = v.integer;
    else if (v.kind != FormValue::Kind::Identifier || !TDesignRegistry::instance().Colours().IdentToInt(v.text, &number))
        return QColor();
    return vcl::ColorToQColor(standins::platformColor(number), palette);
}

} // namespace
} // namespace standins_p

// ---- The context ------------------------------------------------------------------------------------

TStandInContext::TStandInContext(const FormObject &block, const QList<const FormObject *> &ancestors)
    : FBlock(block), FAncestors(ancestors), FClass(DesignClassOf(block, ancestors.isEmpty()))
{
}

std::optional<FormValue> TStandInContext::ValueOf(const FormObject &block, bool isRoot, const QString &path)
{
    if (const FormProperty *p = standins_p::storedProperty(block, path))
        return p->value;
    const TDesignClass *cls = DesignClassOf(block, isRoot);
    const TDesignProperty *property = cls ? cls->ResolvePath(path) : nullptr;
    if (!property || !property->HasDefault())
        return std::nullopt;
    return standins_p::parseDefault(property->DefaultText());
}

std::optional<FormValue> TStandInContext::Value(const QString &path) const { return ValueOf(FBlock, FAncestors.isEmpty(), path); }

QString TStandInContext::Text(const QString &path) const
{
    const std::optional<FormValue> v = Value(path);
    return v ? v->text : QString();
}

qint64 TStandInContext::Int(const QString &path, qint64 fallback) const
{
    const std::optional<FormValue> v = Value(path);
    return v && v->kind == FormValue::Kind::Integer ? v->integer : fallback;
}

bool TStandInContext::Bool(const QString &path, bool fallback) const
{
    const std::optional<FormValue> v = Value(path);
    if (!v || v->kind != FormValue::Kind::Identifier)
        return fallback;
    return standins_p::sameText(v->text, QStringLiteral("True"));
}

QString TStandInContext::Ident(const QString &path) const
{
    const std::optional<FormValue> v = Value(path);
    return v && v->kind == FormValue::Kind::Identifier ? v->text : QString();
}

QStringList TStandInContext::SetMembers(const QString &path) const
{
    const std::optional<FormValue> v = Value(path);
    QStringList out;
    if (v && v->kind == FormValue::Kind::Set) {
        for (const QString &m : v->members)
            out.append(m.trimmed());
    }
    return out;
}

QStringList TStandInContext::Strings(const QString &path) const
{
    const FormProperty *p = standins_p::storedProperty(FBlock, path + QStringLiteral(".Strings"));
    QStringList out;
    if (p && p->value.kind == FormValue::Kind::List) {
        for (const FormValue &item : p->value.items)
            out.append(item.text);
    }
    return out;
}

QColor TStandInContext::Color(const QString &path) const
{
    const std::optional<FormValue> v = Value(path);
    return v ? standins_p::colorOfValue(*v) : QColor();
}

QFont TStandInContext::FontOf(const FormObject &block, const QList<const FormObject *> &ancestors)
{
    const bool isRoot = ancestors.isEmpty();
    const TDesignClass *cls = DesignClassOf(block, isRoot);
    QFont parentFont;
    if (!isRoot) {
        QList<const FormObject *> up = ancestors;
        const FormObject *parent = up.takeLast();
        parentFont = FontOf(*parent, up);
    } else {
        parentFont = QFont(QStringLiteral("MS Sans Serif"));
        parentFont.setPixelSize(11);
    }
    const bool hasFont = cls && cls->FindPublished(u"Font");
    if (!hasFont)
        return parentFont;
    if (!isRoot) {
        const std::optional<FormValue> parentFlag = ValueOf(block, false, QStringLiteral("ParentFont"));
        const bool followsParent = !parentFlag || standins_p::sameText(parentFlag->text, QStringLiteral("True"));
        if (followsParent)
            return parentFont;
    }
    QFont font = parentFont;
    if (const FormProperty *name = standins_p::storedProperty(block, QStringLiteral("Font.Name")))
        font.setFamily(name->value.text);
    if (const FormProperty *height = standins_p::storedProperty(block, QStringLiteral("Font.Height"));
        height && height->value.kind == FormValue::Kind::Integer)
        font.setPixelSize(int(qMax<qint64>(1, qAbs(height->value.integer))));
    if (const FormProperty *style = standins_p::storedProperty(block, QStringLiteral("Font.Style"));
        style && style->value.kind == FormValue::Kind::Set) {
        QStringList members;
        for (const QString &m : style->value.members)
            members.append(m.trimmed().toLower());
        font.setBold(members.contains(QStringLiteral("fsbold")));
        font.setItalic(members.contains(QStringLiteral("fsitalic")));
        font.setUnderline(members.contains(QStringLiteral("fsunderline")));
        font.setStrikeOut(members.contains(QStringLiteral("fsstrikeout")));
    }
    return font;
}

QFont TStandInContext::Font() const { return FontOf(FBlock, FAncestors); }

QColor TStandInContext::ColorOf(const FormObject &block, const QList<const FormObject *> &ancestors)
{
    const bool isRoot = ancestors.isEmpty();
    const TDesignClass *cls = DesignClassOf(block, isRoot);
    const bool hasColor = cls && cls->FindPublished(u"Color");
    if (!isRoot) {
        const std::optional<FormValue> parentFlag = ValueOf(block, false, QStringLiteral("ParentColor"));
        const bool followsParent = !hasColor || (parentFlag && standins_p::sameText(parentFlag->text, QStringLiteral("True")));
        if (followsParent) {
            QList<const FormObject *> up = ancestors;
            const FormObject *parent = up.takeLast();
            return ColorOf(*parent, up);
        }
    }
    const std::optional<FormValue> v = ValueOf(block, isRoot, QStringLiteral("Color"));
    const QColor c = v ? standins_p::colorOfValue(*v) : QColor();
    return c.isValid() ? c : QGuiApplication::palette().color(QPalette::Button);
}

QColor TStandInContext::BackgroundColor() const { return ColorOf(FBlock, FAncestors); }

// ---- The table --------------------------------------------------------------------------------------

TStandInTable &TStandInTable::instance()
{
    static TStandInTable table;
    return table;
}

TStandInTable::TStandInTable()
{
    standins::registerWidgetStandIns(*this);
    standins::registerDrawnStandIns(*this);
    standins::registerEngineStandIns(*this);
    standins::registerChartStandIn(*this);
}

void TStandInTable::Register(const QString &designerClass, TStandIn standIn)
{
    FStandIns.insert(designerClass.toLower(), std::move(standIn));
}

const TStandIn *TStandInTable::Find(const QString &designerClass) const
{
    const auto it = FStandIns.constFind(designerClass.toLower());
    return it == FStandIns.constEnd() ? nullptr : &*it;
}

const TStandIn *TStandInTable::Find(const TDesignClass &cls) const
{
    for (const TDesignClass *c = &cls; c; c = c->Parent()) {
        if (const TStandIn *s = Find(c->Name()))
            return s;
    }
    return nullptr;
}

// ---- Shared ---------------------------------------------------------------------------------------

void standins::applyCommon(QWidget *view, const TStandInContext &context)
{
    QPalette palette = view->palette();
    const QFont font = context.Font();
    view->setFont(font);
    // The font's colour: the control's own Font.Color, else what the palette gives.
    QColor text;
    if (context.Class() && context.Class()->FindPublished(u"Font")) {
        const bool ownFont = context.Ancestors().isEmpty() || !context.Bool(QStringLiteral("ParentFont"), true);
        if (ownFont) {
            if (const std::optional<FormValue> c = context.Value(QStringLiteral("Font.Color")))
                text = standins_p::colorOfValue(*c);
        }
    }
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::ButtonText, text);
    }
    if (context.Class() && context.Class()->FindPublished(u"Color")) {
        const QColor background = context.BackgroundColor();
        if (background.isValid()) {
            palette.setColor(QPalette::Window, background);
            palette.setColor(QPalette::Base, background);
        }
    }
    view->setPalette(palette);
    if (context.Class() && context.Class()->FindPublished(u"Enabled"))
        view->setEnabled(context.Bool(QStringLiteral("Enabled"), true));
}

qint32 standins::platformColor(qint64 value)
{
    const quint32 bits = quint32(value);
    if ((bits & 0xFF000000u) == 0xFF000000u)
        return vcl::TColor(0x80000000u | (bits & 0xFFu));
    return vcl::TColor(bits);
}

bool standins::showsChild(const FormObject &parent, const FormObject &child)
{
    if (is(parent.className, "CPageControl")) {
        const FormProperty *active = parent.findProperty(QStringLiteral("ActivePage"));
        const FormObject *first = nullptr;
        const FormObject *named = nullptr;
        for (const FormObject &sheet : parent.children) {
            if (sheet.name.isEmpty())
                continue;
            if (!first)
                first = &sheet;
            if (!named && active && standins_p::sameText(sheet.name, active->value.text))
                named = &sheet;
        }
        return &child == (named ? named : first);
    }
    if (is(parent.className, "CNotebook")) {
        const std::optional<FormValue> shown = TStandInContext::ValueOf(parent, false, QStringLiteral("PageIndex"));
        const qint64 index = shown ? shown->integer : 0;
        qint64 at = 0;
        for (const FormObject &page : parent.children) {
            if (&page == &child)
                return at == index;
            ++at;
        }
    }
    return true;
}

QPixmap standins::pictureOf(const FormValue &data, bool hasClassName)
{
    if (data.kind != FormValue::Kind::Binary || data.bytes.isEmpty())
        return QPixmap();
    QByteArray bytes = data.bytes;
    if (hasClassName) {
        const int n = quint8(bytes.at(0));
        bytes = bytes.mid(1 + n);
    }
    // A bitmap or picture record carries the file's size before it; an icon's Data is the file.
    if (bytes.size() >= 4) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData());
        if (size == quint32(bytes.size() - 4))
            bytes = bytes.mid(4);
    }
    QImage image;
    image.loadFromData(bytes);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// ---- Widget stand-ins -------------------------------------------------------------------------------

namespace standins_p {
namespace {

// The text a data-aware control shows at design time: its own name.
QString dataControlText(const TStandInContext &c) { return c.Name(); }

void applyEdit(QWidget *view, const TStandInContext &c)
{
    auto *edit = static_cast<QLineEdit *>(view);
    const bool data = c.Class() && c.Class()->Name().startsWith(QLatin1String("CDB"), Qt::CaseInsensitive);
    edit->setText(data ? dataControlText(c) : c.Text(QStringLiteral("Text")));
    edit->setFrame(c.Ident(QStringLiteral("BorderStyle")).compare(QLatin1String("bsNone"), Qt::CaseInsensitive) != 0);
    const QString password = c.Text(QStringLiteral("PasswordChar"));
    edit->setEchoMode(!password.isEmpty() && password != QString(QChar(0)) ? QLineEdit::Password : QLineEdit::Normal);
    edit->setReadOnly(true);
    edit->setCursorPosition(0);
}

QWidget *makeButtonEdit(QWidget *parent, QStyle::StandardPixmap icon)
{
    auto *edit = new QLineEdit(parent);
    edit->addAction(edit->style()->standardIcon(icon), QLineEdit::TrailingPosition);
    return edit;
}

void applyButton(QWidget *view, const TStandInContext &c)
{
    auto *button = static_cast<QPushButton *>(view);
    button->setText(c.Text(QStringLiteral("Caption")));
    button->setDefault(c.Bool(QStringLiteral("Default")));
}

void applyMemo(QWidget *view, const TStandInContext &c)
{
    auto *memo = static_cast<QPlainTextEdit *>(view);
    const bool data = c.Class() && c.Class()->Name().startsWith(QLatin1String("CDB"), Qt::CaseInsensitive);
    QStringList lines = c.Strings(QStringLiteral("Lines"));
    memo->setPlainText(data ? dataControlText(c) : lines.join(QLatin1Char('\n')));
    const QString scroll = c.Ident(QStringLiteral("ScrollBars")).toLower();
    memo->setHorizontalScrollBarPolicy(scroll == QLatin1String("ssboth") || scroll == QLatin1String("sshorizontal")
                                           ? Qt::ScrollBarAlwaysOn
                                           : Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(scroll == QLatin1String("ssboth") || scroll == QLatin1String("ssvertical")
                                         ? Qt::ScrollBarAlwaysOn
                                         : Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(c.Bool(QStringLiteral("WordWrap"), true) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setReadOnly(true);
}

void applyCheck(QWidget *view, const TStandInContext &c)
{
    auto *box = static_cast<QCheckBox *>(view);
    box->setText(c.Text(QStringLiteral("Caption")));
    const QString state = c.Ident(QStringLiteral("State")).toLower();
    box->setTristate(state == QLatin1String("cbgrayed"));
    box->setCheckState(state == QLatin1String("cbgrayed")                      ? Qt::PartiallyChecked
                       : c.Bool(QStringLiteral("Checked")) || state == QLatin1String("cbchecked") ? Qt::Checked
                                                                                           : Qt::Unchecked);
    box->setLayoutDirection(c.Ident(QStringLiteral("Alignment")).compare(QLatin1String("taLeftJustify"), Qt::CaseInsensitive) == 0
                                ? Qt::RightToLeft
                                : Qt::LeftToRight);
}

void applyRadio(QWidget *view, const TStandInContext &c)
{
    auto *radio = static_cast<QRadioButton *>(view);
    radio->setAutoExclusive(false);
    radio->setText(c.Text(QStringLiteral("Caption")));
    radio->setChecked(c.Bool(QStringLiteral("Checked")));
}

void applyList(QWidget *view, const TStandInContext &c)
{
    auto *list = static_cast<QListWidget *>(view);
    list->clear();
    const bool data = c.Class() && c.Class()->Name().startsWith(QLatin1String("CDB"), Qt::CaseInsensitive);
    const QStringList items = data ? QStringList{dataControlText(c)} : c.Strings(QStringLiteral("Items"));
    const bool checks = c.Class() && c.Class()->InheritsFrom(u"TCheckListBox");
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, list);
        if (checks)
            item->setCheckState(Qt::Unchecked);
    }
    // An empty list box shows its name, as it does at design time.
    if (items.isEmpty())
        new QListWidgetItem(c.Name(), list);
    list->setFrameShape(c.Ident(QStringLiteral("BorderStyle")).compare(QLatin1String("bsNone"), Qt::CaseInsensitive) == 0
                            ? QFrame::NoFrame
                            : QFrame::StyledPanel);
}

void applyCombo(QWidget *view, const TStandInContext &c)
{
    auto *combo = static_cast<QComboBox *>(view);
    combo->clear();
    const bool data = c.Class() && c.Class()->Name().startsWith(QLatin1String("CDB"), Qt::CaseInsensitive);
    QString text = data ? dataControlText(c) : c.Text(QStringLiteral("Text"));
    combo->addItem(text);
    combo->addItems(c.Strings(QStringLiteral("Items")));
    combo->setCurrentIndex(0);
}

void applyProgress(QWidget *view, const TStandInContext &c)
{
    auto *bar = static_cast<QProgressBar *>(view);
    bar->setOrientation(c.Ident(QStringLiteral("Orientation")).compare(QLatin1String("pbVertical"), Qt::CaseInsensitive) == 0
                            ? Qt::Vertical
                            : Qt::Horizontal);
    bar->setRange(int(c.Int(QStringLiteral("Min"), 0)), int(c.Int(QStringLiteral("Max"), 100)));
    bar->setValue(int(c.Int(QStringLiteral("Position"), 0)));
    bar->setTextVisible(false);
}

void applyGroupBox(QWidget *view, const TStandInContext &c)
{
    static_cast<QGroupBox *>(view)->setTitle(c.Text(QStringLiteral("Caption")));
}

// A tree view shows no items at design time; a list view its columns in report style.
void applyListView(QWidget *view, const TStandInContext &c)
{
    auto *tree = static_cast<QTreeWidget *>(view);
    tree->clear();
    const bool report = c.Ident(QStringLiteral("ViewStyle")).compare(QLatin1String("vsReport"), Qt::CaseInsensitive) == 0;
    QStringList headers;
    if (const std::optional<FormValue> columns = c.Value(QStringLiteral("Columns"));
        columns && columns->kind == FormValue::Kind::Collection) {
        for (const FormCollectionItem &item : columns->collection) {
            QString caption;
            for (const FormProperty &p : item.properties) {
                if (p.name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
                    caption = p.value.text;
            }
            headers.append(caption);
        }
    }
    tree->setHeaderHidden(!report || headers.isEmpty());
    tree->setColumnCount(qMax(1, int(headers.size())));
    if (!headers.isEmpty())
        tree->setHeaderLabels(headers);
    tree->setRootIsDecorated(false);
}

void applyTreeView(QWidget *view, const TStandInContext &c)
{
    auto *tree = static_cast<QTreeWidget *>(view);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(c.Bool(QStringLiteral("ShowRoot"), true));
}

} // namespace
} // namespace standins_p

void standins::registerWidgetStandIns(TStandInTable &table)
{
    using namespace standins_p;
    const TStandIn edit{[](QWidget *p) { return new QLineEdit(p); }, applyEdit, {}, {}};
    for (const char *c : {"CEdit", "CDBEdit", "CLocator", "CDBLookupComboBox"})
        table.Register(QString::fromLatin1(c), edit);
    const TStandIn dateEdit{[](QWidget *p) { return makeButtonEdit(p, QStyle::SP_FileDialogDetailedView); }, applyEdit, {}, {}};
    table.Register(QStringLiteral("CDateEdit"), dateEdit);
    table.Register(QStringLiteral("CDBDateEdit"), dateEdit);
    const TStandIn numberEdit{[](QWidget *p) { return makeButtonEdit(p, QStyle::SP_ArrowDown); }, applyEdit, {}, {}};
    table.Register(QStringLiteral("CNumberEdit"), numberEdit);
    table.Register(QStringLiteral("CDBNumberEdit"), numberEdit);
    table.Register(QStringLiteral("CButton"), {[](QWidget *p) { return new QPushButton(p); }, applyButton, {}, {}});
    const TStandIn memo{[](QWidget *p) { return new QPlainTextEdit(p); }, applyMemo, {}, {}};
    for (const char *c : {"CMemo", "CDBMemo", "CRichEdit"})
        table.Register(QString::fromLatin1(c), memo);
    const TStandIn check{[](QWidget *p) { return new QCheckBox(p); }, applyCheck, {}, {}};
    table.Register(QStringLiteral("CCheckBox"), check);
    table.Register(QStringLiteral("CDBCheckBox"), check);
    table.Register(QStringLiteral("CRadioButton"), {[](QWidget *p) { return new QRadioButton(p); }, applyRadio, {}, {}});
    const TStandIn list{[](QWidget *p) { return new QListWidget(p); }, applyList, {}, {}};
    for (const char *c : {"CListBox", "CDBListBox", "CCheckListBox", "CDBLookupListBox"})
        table.Register(QString::fromLatin1(c), list);
    const TStandIn combo{[](QWidget *p) { return new QComboBox(p); }, applyCombo, {}, {}};
    table.Register(QStringLiteral("CComboBox"), combo);
    table.Register(QStringLiteral("CDBComboBox"), combo);
    table.Register(QStringLiteral("CProgressBar"), {[](QWidget *p) { return new QProgressBar(p); }, applyProgress, {}, {}});
    table.Register(QStringLiteral("CGroupBox"), {[](QWidget *p) { return new QGroupBox(p); }, applyGroupBox, {}, {}});
    table.Register(QStringLiteral("CListView"), {[](QWidget *p) { return new QTreeWidget(p); }, applyListView, {}, {}});
    table.Register(QStringLiteral("CTreeView"), {[](QWidget *p) { return new QTreeWidget(p); }, applyTreeView, {}, {}});
}
