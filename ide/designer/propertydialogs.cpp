#include "ide/designer/propertydialogs.h"

#include "platform/designer/designdialogs.h"
#include "platform/designer/designdocument.h"
#include "platform/designer/objectinspector.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace propertydialogs_p {
namespace {

// The collection's value inside the component, made empty when the design has none yet.
FormValue &collectionValue(FormObject &component, const QString &collection)
{
    for (FormProperty &p : component.properties) {
        if (p.name.compare(collection, Qt::CaseInsensitive) == 0 && p.value.kind == FormValue::Kind::Collection)
            return p.value;
    }
    component.setProperty(collection, FormValue::emptyCollection());
    return component.findProperty(collection)->value;
}

// How an item is listed: its position and the first caption-like value it has.
QString itemText(int index, const FormCollectionItem &item, const QString &itemClass)
{
    for (const char *key : {"Caption", "Title.Caption", "Text", "DisplayName", "Name"}) {
        for (const FormProperty &p : item.properties) {
            if (p.name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0 && !p.value.text.isEmpty())
                return QStringLiteral("%1 - %2").arg(index).arg(p.value.text);
        }
    }
    return QStringLiteral("%1 - %2").arg(index).arg(itemClass);
}

} // namespace
} // namespace propertydialogs_p

// ---- String lists -----------------------------------------------------------------------------------

TStringsEditorDialog::TStringsEditorDialog(const QString &title, const QStringList &lines, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StringsEditor"));
    setWindowTitle(QStringLiteral("String List Editor - %1").arg(title));
    auto *layout = new QVBoxLayout(this);
    FCount = new QLabel(this);
    FCount->setObjectName(QStringLiteral("lblCount"));
    layout->addWidget(FCount);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("Memo"));
    FMemo->setPlainText(lines.join(QLatin1Char('\n')));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(FMemo, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(FMemo, &QPlainTextEdit::textChanged, this, &TStringsEditorDialog::updateCount);
    updateCount();
    resize(420, 300);
}

QStringList TStringsEditorDialog::Lines() const
{
    const QString text = FMemo->toPlainText();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void TStringsEditorDialog::updateCount()
{
    const int n = int(Lines().size());
    FCount->setText(n == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(n));
}

bool RunStringsEditor(QWidget *parent, const QString &title, QStringList &lines)
{
    TStringsEditorDialog dialog(title, lines, parent);
    const int result = TDesignDialogs::Exec ? TDesignDialogs::Exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    lines = dialog.Lines();
    return true;
}

// ---- Collections ------------------------------------------------------------------------------------

TCollectionEditor::TCollectionEditor(IDesignEditHost &host, const QString &component, const QString &collection, QWidget *parent)
    : QDialog(parent), FHost(host), FComponent(component), FCollection(collection)
{
    setObjectName(QStringLiteral("CollectionEditor"));
    setWindowTitle(QStringLiteral("Editing %1.%2").arg(component, collection));
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    AddCommandButtons(buttons, left,
                      {
                          {"btnAdd", "&Add", [this] { AddItem(); }},
                          {"btnDelete", "&Delete", [this] { DeleteItem(); }},
                          {"btnUp", "&Up", [this] { MoveItem(-1); }},
                          {"btnDown", "Do&wn", [this] { MoveItem(1); }},
                      });
    leftLayout->addLayout(buttons);
    FList = new QListWidget(left);
    FList->setObjectName(QStringLiteral("lbItems"));
    leftLayout->addWidget(FList, 1);
    FInspector = new TObjectInspector(splitter);
    FInspector->ComponentList()->hide();
    FInspector->Tabs()->hide();
    FInspector->HelpModeButton()->hide();
    splitter->addWidget(left);
    splitter->addWidget(FInspector);
    layout->addWidget(splitter, 1);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(close);
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        if (!FFilling)
            showItem();
    });
    connect(&FHost.Document(), &TDesignDocument::Changed, this, &TCollectionEditor::reload);
    resize(560, 340);
    reload();
}

int TCollectionEditor::ItemCount() const { return FList->count(); }
int TCollectionEditor::CurrentItem() const { return FList->currentRow(); }
void TCollectionEditor::SetCurrentItem(int index) { FList->setCurrentRow(index); }

void TCollectionEditor::reload()
{
    const FormObject *component = FHost.Document().Find(FComponent);
    if (!component) {
        reject();
        return;
    }
    const TDesignClass *itemClass = TargetClass(FHost.Document(), TDesignTarget{FComponent, FCollection, 0});
    const QString itemClassName = itemClass ? itemClass->Name() : QStringLiteral("TCollectionItem");
    const int current = FList->currentRow();
    FFilling = true;
    FList->clear();
    for (const FormProperty &p : component->properties) {
        if (p.name.compare(FCollection, Qt::CaseInsensitive) != 0 || p.value.kind != FormValue::Kind::Collection)
            continue;
        for (size_t i = 0; i < p.value.collection.size(); ++i)
            FList->addItem(propertydialogs_p::itemText(int(i), p.value.collection[i], itemClassName));
    }
    FFilling = false;
    FList->setCurrentRow(qMin(current < 0 ? 0 : current, FList->count() - 1));
    showItem();
}

void TCollectionEditor::showItem()
{
    const int row = FList->currentRow();
    if (row < 0) {
        FInspector->SetEditors({});
        return;
    }
    FInspector->SetEditors(BuildPropertyEditors(&FHost, {TDesignTarget{FComponent, FCollection, row}}, false));
}

void TCollectionEditor::AddItem()
{
    FHost.Document().Edit(QStringLiteral("Add %1 item").arg(FCollection), [this](FormObject &root) {
        if (FormObject *component = FindDesignBlock(root, FComponent))
            propertydialogs_p::collectionValue(*component, FCollection).collection.push_back(FormCollectionItem{});
    });
    FList->setCurrentRow(FList->count() - 1);
}

void TCollectionEditor::DeleteItem()
{
    const int row = FList->currentRow();
    if (row < 0)
        return;
    FHost.Document().Edit(QStringLiteral("Delete %1 item").arg(FCollection), [&](FormObject &root) {
        if (FormObject *component = FindDesignBlock(root, FComponent)) {
            auto &items = propertydialogs_p::collectionValue(*component, FCollection).collection;
            if (row < int(items.size()))
                items.erase(items.begin() + row);
        }
    });
}

void TCollectionEditor::MoveItem(int delta)
{
    const int row = FList->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= FList->count())
        return;
    FHost.Document().Edit(QStringLiteral("Move %1 item").arg(FCollection), [&](FormObject &root) {
        if (FormObject *component = FindDesignBlock(root, FComponent)) {
            auto &items = propertydialogs_p::collectionValue(*component, FCollection).collection;
            std::swap(items[size_t(row)], items[size_t(to)]);
        }
    });
    FList->setCurrentRow(to);
}

void RunCollectionEditor(IDesignEditHost &host, const QString &component, const QString &collection)
{
    TCollectionEditor editor(host, component, collection, host.DialogParent());
    if (TDesignDialogs::Exec)
        TDesignDialogs::Exec(editor);
    else
        editor.exec();
}
