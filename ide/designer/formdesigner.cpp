#include "ide/designer/formdesigner.h"

#include "ide/designer/designstream.h"
#include "ide/designer/paletteglyphs.h"
#include "ide/designer/standins.h"

#include "core/errors.h"
#include "core/classnames.h"
#include "platform/designer/designdialogs.h"
#include "platform/designer/formbinary.h"
#include "platform/designer/formtext.h"

#include <QBuffer>
#include <QComboBox>
#include <QFontMetrics>
#include <QMenu>
#include <QScrollArea>
#include <QTextBrowser>
#include <QToolButton>

namespace formdesigner_p {
namespace {

using standins::is;

bool ancestorsOf(const FormObject &block, const FormObject *target, QList<const FormObject *> &path)
{
    for (const FormObject &c : block.children) {
        path.append(&block);
        if (&c == target || ancestorsOf(c, target, path))
            return true;
        path.removeLast();
    }
    return false;
}

void removeProperty(FormObject &block, const QString &path)
{
    auto &props = block.properties;
    props.erase(std::remove_if(props.begin(), props.end(),
                               [&](const FormProperty &p) { return p.name.compare(path, Qt::CaseInsensitive) == 0; }),
                props.end());
}

void removeWithPrefix(FormObject &block, const QString &prefix)
{
    auto &props = block.properties;
    props.erase(std::remove_if(props.begin(), props.end(),
                               [&](const FormProperty &p) { return p.name.startsWith(prefix, Qt::CaseInsensitive); }),
                props.end());
}

bool flagOf(const FormObject &block, bool isRoot, const char *name, bool fallback)
{
    const std::optional<FormValue> v = TStandInContext::ValueOf(block, isRoot, QString::fromLatin1(name));
    return v && v->kind == FormValue::Kind::Identifier ? v->text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                                                       : fallback;
}

// The font values a block shows, taken from the nearest block up the parents that has its own.
FormValue fontValue(const QList<const FormObject *> &ancestors, const char *part)
{
    const QString path = QStringLiteral("Font.") + QLatin1String(part);
    for (int i = int(ancestors.size()) - 1; i >= 0; --i) {
        const FormObject &b = *ancestors.at(i);
        const bool isRoot = i == 0;
        if (!isRoot && flagOf(b, false, "ParentFont", true))
            continue;
        if (const FormProperty *p = b.findProperty(path))
            return p->value;
        break;
    }
    static const QHash<QString, FormValue> defaults = {
        {QStringLiteral("Charset"), FormValue::identifier(QStringLiteral("DEFAULT_CHARSET"))},
        {QStringLiteral("Color"), FormValue::identifier(QStringLiteral("clWindowText"))},
        {QStringLiteral("Height"), FormValue::integerValue(-11)},
        {QStringLiteral("Name"), FormValue::stringValue(QStringLiteral("MS Sans Serif"))},
        {QStringLiteral("Style"), FormValue::set({})},
    };
    return defaults.value(QLatin1String(part));
}

// A new form: what the surface starts with.
FormObject emptyForm(const QString &caption)
{
    FormObject root;
    root.name = QStringLiteral("DesignForm");
    root.className = QStringLiteral("TDesignForm");
    const int clientW = 400, clientH = 300;
    root.setProperty(QStringLiteral("Left"), FormValue::integerValue(0));
    root.setProperty(QStringLiteral("Top"), FormValue::integerValue(0));
    root.setProperty(QStringLiteral("Width"), FormValue::integerValue(clientW + 2 * TDesignSurface::FrameBorder));
    root.setProperty(QStringLiteral("Height"),
                     FormValue::integerValue(clientH + 2 * TDesignSurface::FrameBorder + TDesignSurface::TitleHeight));
    root.setProperty(QStringLiteral("Caption"), FormValue::stringValue(caption));
    root.setProperty(QStringLiteral("ClientHeight"), FormValue::integerValue(clientH));
    root.setProperty(QStringLiteral("ClientWidth"), FormValue::integerValue(clientW));
    root.setProperty(QStringLiteral("Font.Charset"), FormValue::identifier(QStringLiteral("DEFAULT_CHARSET")));
    root.setProperty(QStringLiteral("Font.Color"), FormValue::identifier(QStringLiteral("clWindowText")));
    root.setProperty(QStringLiteral("Font.Height"), FormValue::integerValue(-11));
    root.setProperty(QStringLiteral("Font.Name"), FormValue::stringValue(QStringLiteral("MS Sans Serif")));
    root.setProperty(QStringLiteral("Font.Style"), FormValue::set({}));
    root.setProperty(QStringLiteral("OldCreateOrder"), FormValue::identifier(QStringLiteral("False")));
    root.setProperty(QStringLiteral("PixelsPerInch"), FormValue::integerValue(96));
    root.setProperty(QStringLiteral("TextHeight"), FormValue::integerValue(13));
    return root;
}

// The chart series the surface never shows as glyphs.
bool isChartSeries(const QString &cls)
{
    for (const char *c : {"TLineSeries", "TBarSeries", "THorizBarSeries", "TAreaSeries", "TPointSeries", "TPieSeries",
                          "TFastLineSeries", "TArrowSeries", "TBubbleSeries", "TChartShape", "TGanttSeries"}) {
        if (is(cls, c))
            return true;
    }
    return false;
}

// A menu's Items: the menu designer over it.
class MenuItemsEditor : public TPropertyEditor {
public:
    MenuItemsEditor(TFormDesigner &designer, QString menu) : FDesigner(designer), FMenu(std::move(menu)) {}
    QString Name() const override { return QStringLiteral("Items"); }
    QString TypeName() const override { return QStringLiteral("TMenuItem"); }
    unsigned Attributes() const override { return paDialog | paNotTyped; }
    QString GetValue() const override { return QStringLiteral("(Menu)"); }
    void SetValue(const QString &) override {}
    void Edit() override { FDesigner.ShowMenuDesigner(FMenu); }

private:
    TFormDesigner &FDesigner;
    QString FMenu;
};

} // namespace
} // namespace formdesigner_p

TFormDesigner::TFormDesigner(IFormDesignerHost &host, QObject *parent) : QObject(parent), FHost(host), FHandlers(host)
{
    FClient.SetCodeDesigner(&FCodeDesigner);
    FHandlers.Attach(FCodeDesigner);
    FCodeDesigner.SetCodeList(&FCodeList);
    FCodeDesigner.DesignUndoStateChange = [this] {
        FHandlers.DesignUndoStateChange();
        Q_EMIT UndoStateChanged();
    };
    FClient.OnDesignClick = [this](const QString &component, const FormProperty &change) { applyDesignClick(component, change); };
    FDocument = std::make_unique<TDesignDocument>(FClient);

    FDesignBox = new QScrollArea;
    FDesignBox->setObjectName(QStringLiteral("DesignBox"));
    FDesignBox->setWidgetResizable(false);
    FDesignBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FDesignBox->setBackgroundRole(QPalette::Dark);
    FSurface = new TDesignSurface(*FDocument);
    FDesignBox->setWidget(FSurface);
    FSurface->ActionAllowed = [this](TDesignAction action, const QString &name) { return FormDesignerActionAllowed(action, name); };
    FSurface->ActiveChanging = [this] { return FormDesignerActiveChanging(); };
    connect(FSurface, &TDesignSurface::SelectionChanged, this, &TFormDesigner::selectionChanged);
    connect(FSurface, &TDesignSurface::AfterInsertComponent, this, &TFormDesigner::FormDesignerAfterInsertComponent);
    connect(FSurface, &TDesignSurface::DesignMouseUp, this, &TFormDesigner::FormDesignerMouseUp);
    connect(FSurface, &TDesignSurface::ComponentDoubleClicked, this, &TFormDesigner::EditComponent);
    FSurface->ExtendContextMenu = [this](QMenu &menu) {
        const QString primary = FSurface->PrimarySelection();
        const FormObject *block = FDocument->Find(primary);
        if (block && (standins::is(block->className, "CMainMenu") || standins::is(block->className, "CPopupMenu")))
            menu.addAction(QStringLiteral("&Menu Designer..."), this, [this, primary] { ShowMenuDesigner(primary); });
        if (block && standins::is(block->className, "CPageControl"))
            menu.addAction(QStringLiteral("New &Page"), this, [this, primary] { NewPage(primary); });
        menu.addAction(QStringLiteral("&Align..."), this, &TFormDesigner::miAlignClick);
        menu.addAction(QStringLiteral("&Size..."), this, &TFormDesigner::miSizeClick);
        menu.addAction(QStringLiteral("Scal&e..."), this, &TFormDesigner::miScaleClick);
        menu.addAction(QStringLiteral("&Tab Order..."), this, &TFormDesigner::miEditTabOrderClick);
        menu.addAction(QStringLiteral("Creati&on Order..."), this, &TFormDesigner::miCreationOrderClick);
    };

    FInspector = new TObjectInspector;
    FInspector->EditAllowed = [this](const TPropertyEditor &editor) { return InspectorEditProperty(editor); };
    connect(FInspector, &TObjectInspector::PropertyValueChanged, this, &TFormDesigner::InspectorPropertyChanged);
    connect(FInspector, &TObjectInspector::ComponentChosen, this, &TFormDesigner::ComponentsListChange);
    connect(FInspector, &TObjectInspector::TabChanged, this, &TFormDesigner::tcObjectInspectorChange);
    connect(FInspector, &TObjectInspector::HelpModeChanged, this, [this] { sbHelpModeClick(); });
    connect(FInspector, &TObjectInspector::ActivePropertyChanged, this, [this] { ObjectInspectorActivePropertyChanged(); });

    connect(FDocument.get(), &TDesignDocument::Changed, this, &TFormDesigner::documentChanged);
    connect(FDocument.get(), &TDesignDocument::UndoStateChanged, this, [this] { FCodeDesigner.UndoStateChanged(); });
    connect(FDocument.get(), &TDesignDocument::ModifiedChanged, this, &TFormDesigner::ModifiedChanged);
    FormDesignerClearForm();
}

TFormDesigner::~TFormDesigner()
{
    delete FMenuDesigner.data();
    delete FDesignBox;
    delete FInspector.data();
}

QWidget *TFormDesigner::DialogParent() { return FDesignBox ? FDesignBox->window() : nullptr; }

// ---- Loading and saving -----------------------------------------------------------------------------

void TFormDesigner::FormDesignerClearForm()
{
    FormDesignerHideEditors();
    FDocument->SetRoot(formdesigner_p::emptyForm(FClass ? FClass->ClassName().section(QLatin1Char('.'), -1)
                                                        : QStringLiteral("DesignForm")));
    FDocument->SetModified(false);
    FSurface->SetSelection({FDocument->Root().name});
    refillComponentList();
}

void TFormDesigner::LoadDesignIntoDesigner(TCacheClass *cls)
{
    if (!cls)
        throw EDravexUserError(QStringLiteral("Cannnot load design because of null active class!"));
    FClass = cls;
    const QByteArray bytes = cls->DesignBytes();
    FormDesignerClearForm();
    if (bytes.trimmed().isEmpty())
        return;
    FormObject root = isBinaryForm(bytes) ? readFormBinary(bytes) : readFormText(bytes);
    // A block of a class the designer does not know cannot be shown or edited.
    for (const QString &problem : CheckDesign(root)) {
        if (problem.contains(QLatin1String(": class ")))
            throw EFormStreamError(QStringLiteral("Error reading design: %1").arg(problem));
    }
    root.name = QStringLiteral("DesignForm");
    root.className = QStringLiteral("TDesignForm");
    FDocument->SetRoot(std::move(root));
    FDocument->SetModified(false);
    FSurface->SetSelection({FDocument->Root().name});
    refillComponentList();
    FInspector->SetCurrentComponent(FDocument->Root().name);
}

void TFormDesigner::FormDesignerSaveForm(QBuffer &stream)
{
    stream.buffer() = FDocument->DesignText();
    stream.seek(0);
    FDocument->SetModified(false);
}

void TFormDesigner::SaveDesignerIntoClass()
{
    if (!FClass)
        throw EDravexUserError(QStringLiteral("Cannnot load design because of null active class!"));
    FormDesignerSaveForm(FClass->Design);
    FHost.MarkClassModified(*FClass);
}

void TFormDesigner::RenameControl(const QString &oldName, const QString &newName)
{
    if (!FDocument->Find(oldName) || FDocument->IsRoot(oldName))
        return;
    try {
        FDocument->RenameComponent(oldName, newName);
    } catch (const KorvelError &) {
        // The component keeps its name; the caller has its own message.
    }
}

void TFormDesigner::DeleteControl(const QString &name)
{
    if (FDocument->Find(name) && !FDocument->IsRoot(name))
        FDocument->DeleteComponents({name});
}

// ---- Editing ----------------------------------------------------------------------------------------

QString TFormDesigner::InsertComponent(const QString &className, const QString &parentName, const QRect &bounds)
{
    const QString name = FDocument->InsertComponent(className, parentName, bounds);
    FormDesignerAfterInsertComponent(name);
    FSurface->SetSelection({name});
    return name;
}

void TFormDesigner::SelectComponents(const QStringList &names) { FSurface->SetSelection(names); }

void TFormDesigner::Undo() { FDocument->Undo(); }
void TFormDesigner::Redo() { FDocument->Redo(); }

void TFormDesigner::WriteValue(const QList<TDesignTarget> &targets, const QString &path, const std::optional<FormValue> &value)
{
    FDocument->Edit(QStringLiteral("Change %1").arg(path), [&](FormObject &root) {
        for (const TDesignTarget &t : targets) {
            FormObject *block = FindDesignBlock(root, t.Component);
            if (!block)
                continue;
            if (t.IsItem()) {
                FormProperty *collection = nullptr;
                for (FormProperty &p : block->properties) {
                    if (p.name.compare(t.Collection, Qt::CaseInsensitive) == 0 && p.value.kind == FormValue::Kind::Collection)
                        collection = &p;
                }
                if (!collection || t.Item < 0 || t.Item >= int(collection->value.collection.size()))
                    continue;
                FormCollectionItem &item = collection->value.collection[size_t(t.Item)];
                FormObject scratch;
                scratch.properties = std::move(item.properties);
                if (value)
                    scratch.setProperty(path, *value);
                else
                    formdesigner_p::removeProperty(scratch, path);
                item.properties = std::move(scratch.properties);
                continue;
            }
            // The name the design writes the property with (its own spelling when it has one).
            QString written = path;
            for (const FormProperty &p : block->properties) {
                if (p.name.compare(path, Qt::CaseInsensitive) == 0)
                    written = p.name;
            }
            if (value)
                block->setProperty(written, *value);
            else
                formdesigner_p::removeProperty(*block, written);
        }
        followUp(root, targets, path);
    });
}

void TFormDesigner::followUp(FormObject &root, const QList<TDesignTarget> &targets, const QString &path)
{
    using standins::is;
    for (const TDesignTarget &t : targets) {
        if (t.IsItem())
            continue;
        FormObject *block = FindDesignBlock(root, t.Component);
        if (!block)
            continue;
        const bool isRoot = block == &root;
        QList<const FormObject *> ancestors;
        if (!isRoot)
            formdesigner_p::ancestorsOf(root, block, ancestors);
        const TDesignClass *cls = DesignClassOf(*block, isRoot);
        // A font given to a control that showed its parent's becomes its own, whole.
        if (path.startsWith(QLatin1String("Font."), Qt::CaseInsensitive) && !isRoot && cls && cls->FindPublished(u"ParentFont")
            && formdesigner_p::flagOf(*block, false, "ParentFont", true)) {
            const FormProperty *changed = block->findProperty(path);
            const std::optional<FormValue> keep = changed ? std::optional<FormValue>(changed->value) : std::nullopt;
            for (const char *part : {"Charset", "Color", "Height", "Name", "Style"}) {
                const QString p = QStringLiteral("Font.") + QLatin1String(part);
                if (!block->findProperty(p))
                    block->setProperty(p, formdesigner_p::fontValue(ancestors, part));
            }
            if (keep)
                block->setProperty(path, *keep);
            block->setProperty(QStringLiteral("ParentFont"), FormValue::identifier(QStringLiteral("False")));
        }
        if (is(path, "ParentFont") && formdesigner_p::flagOf(*block, isRoot, "ParentFont", false))
            formdesigner_p::removeWithPrefix(*block, QStringLiteral("Font."));
        if (is(path, "Color") && !isRoot && cls && cls->FindPublished(u"ParentColor"))
            block->setProperty(QStringLiteral("ParentColor"), FormValue::identifier(QStringLiteral("False")));
        if (is(path, "ParentColor") && formdesigner_p::flagOf(*block, isRoot, "ParentColor", false))
            formdesigner_p::removeProperty(*block, QStringLiteral("Color"));
        // An auto-sized label follows its caption and font.
        if (cls && cls->InheritsFrom(u"TLabel") && !isRoot && formdesigner_p::flagOf(*block, false, "AutoSize", true)
            && !formdesigner_p::flagOf(*block, false, "WordWrap", false)
            && (is(path, "Caption") || is(path, "AutoSize") || is(path, "ParentFont") || path.startsWith(QLatin1String("Font."), Qt::CaseInsensitive))) {
            const QFontMetrics fm(TStandInContext(*block, ancestors).Font());
            QString caption = TStandInContext::ValueOf(*block, false, QStringLiteral("Caption")).value_or(FormValue()).text;
            caption.remove(QLatin1Char('&'));
            block->setProperty(QStringLiteral("Width"), FormValue::integerValue(qMax(1, fm.horizontalAdvance(caption))));
            block->setProperty(QStringLiteral("Height"), FormValue::integerValue(fm.height()));
        }
        // The form's outer and client sizes stay in step.
        if (isRoot) {
            const int extraH = FSurface->ClientTop() + TDesignSurface::FrameBorder;
            const int extraW = 2 * TDesignSurface::FrameBorder;
            auto setInt = [&](const char *name, qint64 v) { block->setProperty(QString::fromLatin1(name), FormValue::integerValue(qMax<qint64>(16, v))); };
            if (is(path, "Width"))
                setInt("ClientWidth", TDesignDocument::IntegerOf(*block, QStringLiteral("Width")) - extraW);
            else if (is(path, "Height"))
                setInt("ClientHeight", TDesignDocument::IntegerOf(*block, QStringLiteral("Height")) - extraH);
            else if (is(path, "ClientWidth"))
                setInt("Width", TDesignDocument::IntegerOf(*block, QStringLiteral("ClientWidth")) + extraW);
            else if (is(path, "ClientHeight"))
                setInt("Height", TDesignDocument::IntegerOf(*block, QStringLiteral("ClientHeight")) + extraH);
        }
    }
}

void TFormDesigner::RenameComponent(const QString &oldName, const QString &newName) { FDocument->RenameComponent(oldName, newName); }

void TFormDesigner::applyDesignClick(const QString &component, const FormProperty &change)
{
    WriteValue({TDesignTarget{component, QString(), -1}}, change.name, change.value);
}

// ---- Commands ---------------------------------------------------------------------------------------

void TFormDesigner::miAlignClick() { TDesignDialogs::RunAlign(*FSurface); }
void TFormDesigner::miSizeClick() { TDesignDialogs::RunSize(*FSurface); }
void TFormDesigner::miScaleClick() { TDesignDialogs::RunScale(*FSurface); }
void TFormDesigner::miCreationOrderClick() { TDesignDialogs::RunCreationOrder(*FSurface); }
void TFormDesigner::miEditTabOrderClick() { TDesignDialogs::RunTabOrder(*FSurface); }

TMenuDesigner *TFormDesigner::ShowMenuDesigner(const QString &menuName)
{
    if (FMenuDesigner && FMenuDesigner->MenuName().compare(menuName, Qt::CaseInsensitive) != 0)
        delete FMenuDesigner.data();
    if (!FMenuDesigner) {
        FMenuDesigner = new TMenuDesigner(*FDocument, menuName, QStringLiteral("CMenuItem"), DialogParent());
        FMenuDesigner->setAttribute(Qt::WA_DeleteOnClose);
        connect(FMenuDesigner, &TMenuDesigner::ItemSelected, this, [this](const QString &name) {
            if (!name.isEmpty())
                FSurface->SetSelection({name});
        });
    }
    FMenuDesigner->show();
    FMenuDesigner->raise();
    return FMenuDesigner;
}

QString TFormDesigner::NewPage(const QString &pageControl)
{
    const FormObject *block = FDocument->Find(pageControl);
    if (!block || !standins::is(block->className, "CPageControl"))
        return QString();
    const QString name = FDocument->InsertComponent(QStringLiteral("CTabSheet"), block->name, QRect());
    WriteValue({TDesignTarget{pageControl, QString(), -1}}, QStringLiteral("ActivePage"), FormValue::identifier(name));
    FSurface->SetSelection({name});
    return name;
}

void TFormDesigner::EditComponent(const QString &name)
{
    const FormObject *block = FDocument->Find(name);
    if (!block)
        return;
    if (standins::is(block->className, "CMainMenu") || standins::is(block->className, "CPopupMenu")) {
        ShowMenuDesigner(block->name);
        return;
    }
    if (standins::is(block->className, "CPageControl")) {
        NewPage(block->name);
        return;
    }
    // The handler of the component's main event.
    const TDesignClass *cls = DesignClassOf(*block, FDocument->IsRoot(name));
    if (!cls)
        return;
    const TDesignProperty *event = cls->FindPublished(FDocument->IsRoot(name) ? u"OnCreate" : u"OnClick");
    if (!event || event->Kind() != TDesignKind::Method) {
        const QList<const TDesignProperty *> events = cls->Events();
        event = events.isEmpty() ? nullptr : events.first();
    }
    if (!event)
        return;
    TMethodPropertyEditor editor(TDesignEditContext{this, {TDesignTarget{block->name, QString(), -1}}, event->Name(), event, cls});
    editor.Activate();
}

// ---- Palette ----------------------------------------------------------------------------------------

void TFormDesigner::AttachPalette(QToolButton *categories, QToolButton *arrow, QWidget *panel)
{
    delete FPalette;
    FPalette = new TComponentPalette(categories, arrow, panel, this);
    connect(FPalette, &TComponentPalette::InsertClassChanged, this, [this](const QString &cls) { FSurface->SetInsertClass(cls); });
}

void TFormDesigner::BuildComponentPalette(const QStringList &componentClassNames)
{
    const QString comPort = ClassNameForServer(QStringLiteral("%TMComPort"), FHost.ServerMajorVersion());
    const bool withComPort = componentClassNames.contains(comPort);
    QList<TPaletteCategory> pages;
    for (const TPalletePage &page : TDesignRegistry::instance().PalettePages(withComPort)) {
        TPaletteCategory category{page.Name, {}};
        for (const TPalleteItem &item : page.Items)
            category.Items.append(TPaletteEntry{item.ClassName, ServerClassForVclClass(item.ClassName), PaletteGlyph(item.ImageIndex)});
        pages.append(category);
    }
    if (FPalette)
        FPalette->SetPages(pages);
}

QString TFormDesigner::PaletteInsertClass() const { return FPalette ? FPalette->PaletteInsertClass() : FSurface->InsertClass(); }

// ---- Handlers ---------------------------------------------------------------------------------------

void TFormDesigner::FormDesignerAfterInsertComponent(const QString &name)
{
    Q_UNUSED(name);
    // One click inserts one component.
    if (FPalette)
        FPalette->tbArrowClick();
    FSurface->SetInsertClass(QString());
}

QPixmap TFormDesigner::FormDesignerGetComponentGlyph(const QString &className) const { return FClient.Glyph(className); }

void TFormDesigner::FormDesignerMouseUp()
{
    if (FSurface->Overlay())
        FSurface->Overlay()->setFocus(Qt::MouseFocusReason);
}

bool TFormDesigner::FormDesignerActionAllowed(TDesignAction action, const QString &name) const
{
    if (action == atShow) {
        const FormObject *block = FDocument->Find(name);
        return !(block && formdesigner_p::isChartSeries(block->className));
    }
    // With a class chosen on the palette, a click inserts rather than selects.
    if (action == atSelect)
        return PaletteInsertClass().isEmpty();
    return true;
}

bool TFormDesigner::FormDesignerActiveChanging()
{
    ObjectInspectorSetList({FDocument->Root().name});
    return !FSurface->IsDragging();
}

void TFormDesigner::ComponentsListChange(const QString &name)
{
    if (!name.isEmpty())
        FSurface->SetSelection({name});
}

void TFormDesigner::selectionChanged()
{
    const QStringList selection = FSurface->Selection();
    ObjectInspectorSetList(selection);
    if (FMenuDesigner && selection.size() == 1)
        FMenuDesigner->SelectItem(selection.first());
}

void TFormDesigner::ObjectInspectorSetList(const QStringList &names)
{
    if (names.isEmpty()) {
        ClearInspector();
        return;
    }
    FInspected = names;
    refillComponentList();
    FInspector->SetCurrentComponent(names.first());
    QList<TDesignTarget> targets;
    for (const QString &n : names)
        targets.append(TDesignTarget{n, QString(), -1});
    const bool events = FInspector->CurrentTab() == 1;
    std::vector<std::unique_ptr<TPropertyEditor>> rows = BuildPropertyEditors(this, targets, events);
    // A menu's items are edited in the menu designer, which its Items row opens.
    const FormObject *block = FDocument->Find(names.first());
    const TDesignClass *cls = block ? TDesignRegistry::instance().FindClass(block->className) : nullptr;
    if (!events && names.size() == 1 && cls && (cls->InheritsFrom(u"TMainMenu") || cls->InheritsFrom(u"TPopupMenu"))) {
        rows.push_back(std::make_unique<formdesigner_p::MenuItemsEditor>(*this, block->name));
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return a->Name().compare(b->Name(), Qt::CaseInsensitive) < 0;
        });
    }
    FInspector->SetEditors(std::move(rows));
}

void TFormDesigner::ClearInspector()
{
    FInspected.clear();
    FInspector->Clear();
}

void TFormDesigner::refillComponentList()
{
    QList<QPair<QString, QString>> entries;
    const FormObject &root = FDocument->Root();
    entries.append({FClient.Caption(root), root.name});
    for (const QString &name : FDocument->ComponentNames()) {
        const FormObject *block = FDocument->Find(name);
        entries.append({FClient.Caption(*block), name});
    }
    FInspector->SetComponents(entries);
}

void TFormDesigner::documentChanged()
{
    refillComponentList();
    QStringList kept;
    for (const QString &n : FInspected) {
        if (FDocument->Find(n))
            kept.append(n);
    }
    if (kept != FInspected || kept.isEmpty())
        ObjectInspectorSetList(FSurface->Selection());
    else
        FInspector->Refresh();
    if (!FInspected.isEmpty())
        FInspector->SetCurrentComponent(FInspected.first());
}

void TFormDesigner::FormDesignerHideEditors()
{
    if (FMenuDesigner)
        FMenuDesigner->close();
}

void TFormDesigner::InspectorPropertyChanged(const QString &name, const QString &typeName)
{
    // A report's Data follows its name by itself; changing it is no change of the design.
    if (name == QLatin1String("Data") && (typeName.compare(QLatin1String("String"), Qt::CaseInsensitive) == 0
                                          || typeName.compare(QLatin1String("AnsiString"), Qt::CaseInsensitive) == 0))
        return;
    FDocument->SetModified(true);
}

bool TFormDesigner::InspectorEditProperty(const TPropertyEditor &editor) const
{
    // Tree and list view items are not designed.
    return !(editor.Name() == QLatin1String("Items")
             && (editor.TypeName() == QLatin1String("TTreeNodes") || editor.TypeName() == QLatin1String("TListItems")));
}

void TFormDesigner::tcObjectInspectorChange(int tab)
{
    Q_UNUSED(tab);
    ObjectInspectorSetList(FInspected.isEmpty() ? FSurface->Selection() : FInspected);
}

void TFormDesigner::sbHelpModeClick()
{
    FInspector->HelpPane()->setVisible(FInspector->HelpMode());
    ObjectInspectorActivePropertyChanged();
}

void TFormDesigner::ObjectInspectorActivePropertyChanged()
{
    if (!FInspector->HelpMode() || FInspected.isEmpty())
        return;
    const FormObject *block = FDocument->Find(FInspected.first());
    const QString property = FInspector->ActivePropertyName();
    if (!block || property.isEmpty())
        return;
    const QString vclClass = FDocument->IsRoot(block->name) ? QStringLiteral("CForm") : block->className;
    const QString serverClass = ServerClassForVclClass(vclClass);
    const QString key = QStringLiteral("%1.%2").arg(serverClass, property);
    if (key == FHelpKey)
        return;
    TCacheClass *cls = nullptr;
    try {
        cls = FHost.OpenServerClass(serverClass);
    } catch (const KorvelError &) {
        // The class cannot be read: no description, and asked again next time.
        return;
    }
    const int version = FHost.ServerMajorVersion();
    const QString stop = ClassNameForServer(QStringLiteral("%TMPersistent"), version);
    QString description;
    while (cls) {
        if (const TCacheProperty *p = cls->FindProperty(property)) {
            description = p->Description;
            break;
        }
        if (ClassNameForServer(cls->ClassName(), version) == stop)
            break;
        const QString super = cls->Super.section(QLatin1Char(','), 0, 0).trimmed();
        if (super.isEmpty() || ClassNameForServer(super, version) == stop)
            break;
        // Errors reading the super classes reach the user.
        cls = FHost.OpenServerClass(super);
    }
    FInspector->SetHelpText(property, description);
    FHelpKey = key;
}
