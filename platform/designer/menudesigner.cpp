#include "platform/designer/menudesigner.h"

#include "platform/designer/designdialogs.h"
#include "platform/designer/designdocument.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace menudesigner_p {
namespace {

QString captionOf(const FormObject &item)
{
    const FormProperty *p = item.findProperty(QStringLiteral("Caption"));
    return p ? p->value.text : QString();
}

} // namespace
} // namespace menudesigner_p

TMenuDesigner::TMenuDesigner(TDesignDocument &document, const QString &menuName, const QString &itemClass, QWidget *parent)
    : QDialog(parent), FDocument(document), FMenuName(menuName), FItemClass(itemClass)
{
    setObjectName(QStringLiteral("MenuDesigner"));
    setWindowTitle(QStringLiteral("%1 - Menu Designer").arg(menuName));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    auto *captionRow = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Caption:"), this);
    FCaption = new QLineEdit(this);
    FCaption->setObjectName(QStringLiteral("edtCaption"));
    label->setBuddy(FCaption);
    captionRow->addWidget(label);
    captionRow->addWidget(FCaption, 1);
    layout->addLayout(captionRow);

    auto *row = new QHBoxLayout;
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("tvItems"));
    FTree->setHeaderHidden(true);
    row->addWidget(FTree, 1);
    auto *buttons = new QVBoxLayout;
    AddCommandButtons(buttons, this,
                      {
                          {"btnAdd", "&Add", [this] { AddItem(); }},
                          {"btnInsert", "&Insert", [this] { InsertItem(); }},
                          {"btnSubmenu", "Create &Submenu", [this] { AddSubmenu(); }},
                          {"btnDelete", "&Delete", [this] { DeleteItem(); }},
                          {"btnUp", "&Up", [this] { MoveItem(-1); }},
                          {"btnDown", "Do&wn", [this] { MoveItem(1); }},
                      });
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addLayout(row, 1);

    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (FFilling)
            return;
        const QString name = current ? current->data(0, Qt::UserRole).toString() : QString();
        const FormObject *block = FDocument.Find(name);
        FCaption->setText(block ? menudesigner_p::captionOf(*block) : QString());
        Q_EMIT ItemSelected(name);
    });
    connect(FCaption, &QLineEdit::editingFinished, this, [this] {
        const FormObject *block = FDocument.Find(CurrentItem());
        if (block && menudesigner_p::captionOf(*block) != FCaption->text())
            SetCaption(FCaption->text());
    });
    connect(&FDocument, &TDesignDocument::Changed, this, &TMenuDesigner::Reload);
    resize(360, 300);
    Reload();
}

QString TMenuDesigner::CurrentItem() const
{
    QTreeWidgetItem *item = FTree->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void TMenuDesigner::fill(QTreeWidgetItem *parentItem, const QString &blockName)
{
    const FormObject *block = FDocument.Find(blockName);
    if (!block)
        return;
    for (const FormObject &child : block->children) {
        if (child.className.compare(FItemClass, Qt::CaseInsensitive) != 0 || child.name.isEmpty())
            continue;
        QString caption = menudesigner_p::captionOf(child);
        auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(FTree);
        item->setText(0, caption.isEmpty() ? QStringLiteral("(%1)").arg(child.name) : caption);
        item->setData(0, Qt::UserRole, child.name);
        fill(item, child.name);
    }
}

void TMenuDesigner::Reload()
{
    if (!FDocument.Find(FMenuName)) {
        // The menu itself is gone (deleted, or an undo took it back).
        close();
        return;
    }
    const QString current = CurrentItem();
    FFilling = true;
    FTree->clear();
    fill(nullptr, FMenuName);
    FTree->expandAll();
    FFilling = false;
    SelectItem(current);
}

void TMenuDesigner::SelectItem(const QString &name)
{
    QTreeWidgetItemIterator it(FTree);
    while (*it) {
        if ((*it)->data(0, Qt::UserRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
            FTree->setCurrentItem(*it);
            return;
        }
        ++it;
    }
    if (!name.isEmpty())
        return;
    FTree->setCurrentItem(nullptr);
}

QString TMenuDesigner::newItem(const QString &parentName, int position)
{
    const QString name = FDocument.UniqueName(FItemClass);
    FDocument.Client().ComponentInserted(name, FItemClass);
    FDocument.Edit(QStringLiteral("Insert %1").arg(name), [&](FormObject &root) {
        FormObject *parent = FindDesignBlock(root, parentName);
        if (!parent)
            return;
        FormObject item;
        item.name = name;
        item.className = FItemClass;
        const auto at = position < 0 || position > int(parent->children.size()) ? parent->children.end()
                                                                                 : parent->children.begin() + position;
        parent->children.insert(at, std::move(item));
    });
    SelectItem(name);
    return name;
}

QString TMenuDesigner::AddItem()
{
    const QString current = CurrentItem();
    const FormObject *parent = current.isEmpty() ? FDocument.Find(FMenuName) : FDocument.ParentOf(current);
    if (!parent)
        return QString();
    int position = -1;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].name.compare(current, Qt::CaseInsensitive) == 0)
            position = int(i) + 1;
    }
    return newItem(parent->name, position);
}

QString TMenuDesigner::InsertItem()
{
    const QString current = CurrentItem();
    if (current.isEmpty())
        return newItem(FMenuName, 0);
    const FormObject *parent = FDocument.ParentOf(current);
    if (!parent)
        return QString();
    int position = 0;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].name.compare(current, Qt::CaseInsensitive) == 0)
            position = int(i);
    }
    return newItem(parent->name, position);
}

QString TMenuDesigner::AddSubmenu()
{
    const QString current = CurrentItem();
    if (current.isEmpty())
        return QString();
    return newItem(current, 0);
}

void TMenuDesigner::DeleteItem()
{
    const QString current = CurrentItem();
    if (!current.isEmpty())
        FDocument.DeleteComponents({current});
}

void TMenuDesigner::MoveItem(int delta)
{
    const QString current = CurrentItem();
    if (current.isEmpty())
        return;
    const FormObject *parent = FDocument.ParentOf(current);
    if (!parent)
        return;
    int at = -1;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].name.compare(current, Qt::CaseInsensitive) == 0)
            at = int(i);
    }
    const int to = at + delta;
    if (at < 0 || to < 0 || to >= int(parent->children.size()))
        return;
    FDocument.Edit(QStringLiteral("Move %1").arg(current), [&](FormObject &root) {
        FormObject *p = FindDesignParent(root, current);
        std::swap(p->children[size_t(at)], p->children[size_t(to)]);
    });
    SelectItem(current);
}

void TMenuDesigner::SetCaption(const QString &caption)
{
    QString name = CurrentItem();
    if (name.isEmpty())
        return;
    // An item that still has its made-up name takes one after its caption.
    const QRegularExpression madeUp(QStringLiteral("^%1\\d+$").arg(QRegularExpression::escape(FItemClass.mid(1))),
                                           QRegularExpression::CaseInsensitiveOption);
    QString base = caption;
    base.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    while (!base.isEmpty() && base.at(0).isDigit())
        base.remove(0, 1);
    if (madeUp.match(name).hasMatch() && !base.isEmpty()) {
        QString candidate;
        for (int n = 1;; ++n) {
            candidate = base + QString::number(n);
            if (!FDocument.Find(candidate))
                break;
        }
        FDocument.RenameComponent(name, candidate);
        name = candidate;
    }
    FDocument.SetProperty({name}, QStringLiteral("Caption"), FormValue::stringValue(caption));
    SelectItem(name);
}
