#include "runtime/controls/widgetstrings.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QVariant>

// ---- ComboItemsStrings --------------------------------------------------------------------------

ComboItemsStrings::ComboItemsStrings(QComboBox *combo) : StringsObject(combo), FCombo(combo) {}

int ComboItemsStrings::count() const
{
    return FCombo ? FCombo->count() : 0;
}

QString ComboItemsStrings::get(int index) const
{
    return FCombo->itemText(index);
}

int ComboItemsStrings::objectAt(int index) const
{
    return FCombo->itemData(index).toInt();
}

void ComboItemsStrings::put(int index, const QString &text)
{
    if (!sorted) {
        FCombo->setItemText(index, text);
        return;
    }
    // A sorted list keeps its order: the entry moves to its new place.
    const int object = objectAt(index);
    FCombo->removeItem(index);
    insertItem(count(), text, object);
}

void ComboItemsStrings::putObject(int index, int object)
{
    FCombo->setItemData(index, object);
}

void ComboItemsStrings::insertItem(int index, const QString &text, int object)
{
    if (!FCombo)
        return;
    if (sorted) {
        index = 0;
        while (index < FCombo->count() && FCombo->itemText(index).compare(text, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    FCombo->insertItem(index, text, object);
}

void ComboItemsStrings::deleteItem(int index)
{
    FCombo->removeItem(index);
}

void ComboItemsStrings::clearItems()
{
    if (FCombo)
        FCombo->clear();
}

void ComboItemsStrings::sort()
{
    if (!FCombo)
        return;
    struct Item {
        QString text;
        QVariant object;
    };
    QList<Item> items;
    for (int i = 0; i < FCombo->count(); ++i)
        items.append({FCombo->itemText(i), FCombo->itemData(i)});
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    const QString current = FCombo->currentText();
    const QSignalBlocker block(FCombo);
    FCombo->clear();
    for (const Item &item : std::as_const(items))
        FCombo->addItem(item.text, item.object);
    FCombo->setCurrentIndex(FCombo->findText(current));
}

// ---- MemoLinesStrings ---------------------------------------------------------------------------

MemoLinesStrings::MemoLinesStrings(QPlainTextEdit *memo) : StringsObject(memo), FMemo(memo) {}

QStringList MemoLinesStrings::lines() const
{
    if (FBuffered)
        return FPending;
    if (!FMemo)
        return QStringList();
    QStringList all = FMemo->toPlainText().split(QLatin1Char('\n'));
    // The empty line after a final line break is no line of the memo's.
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

void MemoLinesStrings::setLines(const QStringList &lines)
{
    if (FBuffered) {
        FPending = lines;
        return;
    }
    // Every line ends with its line break, so an empty last line is kept as a line.
    if (FMemo)
        FMemo->setPlainText(lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

int MemoLinesStrings::count() const
{
    return int(lines().size());
}

QString MemoLinesStrings::get(int index) const
{
    return lines().at(index);
}

void MemoLinesStrings::put(int index, const QString &text)
{
    QStringList all = lines();
    all[index] = text;
    setLines(all);
}

void MemoLinesStrings::insertItem(int index, const QString &text, int)
{
    QStringList all = lines();
    // A line holding line breaks becomes several lines.
    const QStringList added = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < added.size(); ++i)
        all.insert(index + i, added.at(i));
    setLines(all);
}

void MemoLinesStrings::deleteItem(int index)
{
    QStringList all = lines();
    all.removeAt(index);
    setLines(all);
}

void MemoLinesStrings::clearItems()
{
    setLines(QStringList());
}

void MemoLinesStrings::setUpdateState(bool updating)
{
    if (updating) {
        FPending = lines();
        FBuffered = true;
        return;
    }
    FBuffered = false;
    setLines(FPending);
    FPending.clear();
}

// ---- NotifyingStrings ---------------------------------------------------------------------------

NotifyingStrings::NotifyingStrings(QObject *parent, std::function<void(const QStringList &)> changed)
    : StringListObject(parent)
{
    OnChange = [changed](StringListObject *sender) {
        if (changed)
            changed(sender->entries());
    };
}
