#pragma once
// String lists kept by widgets, as the server's TMStrings sees them: the items of a combo box, the
// lines of a memo, and a plain list whose every change is handed on to a widget (the radio
// group's items, the tabs of a tab control or tab set).

#include "runtime/objects/strings.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QPlainTextEdit;

// The combo box's items; the object slot of each item is kept with it. A sorted combo box puts
// each new item in its sorted place.
class ComboItemsStrings : public StringsObject {
public:
    explicit ComboItemsStrings(QComboBox *combo);

    bool sorted = false;

    int count() const override;
    QString get(int index) const override;
    int objectAt(int index) const override;
    void put(int index, const QString &text) override;
    void putObject(int index, int object) override;
    void insertItem(int index, const QString &text, int object) override;
    void deleteItem(int index) override;
    void clearItems() override;

    // Puts the items in order (when the combo box becomes sorted).
    void sort();

private:
    QPointer<QComboBox> FCombo;
};

// The memo's lines: its text split at line breaks, the empty rest after a final line break not
// counted. Lines written through the list each end with a line break.
class MemoLinesStrings : public StringsObject {
public:
    explicit MemoLinesStrings(QPlainTextEdit *memo);

    int count() const override;
    QString get(int index) const override;
    int objectAt(int) const override { return 0; }
    void put(int index, const QString &text) override;
    void putObject(int, int) override {}
    void insertItem(int index, const QString &text, int object) override;
    void deleteItem(int index) override;
    void clearItems() override;
    void setUpdateState(bool updating) override;

private:
    QStringList lines() const;
    void setLines(const QStringList &lines);

    QPointer<QPlainTextEdit> FMemo;
    // While an update bracket is open the lines are kept here and shown once it closes.
    QStringList FPending;
    bool FBuffered = false;
};

// A plain list that tells `changed` after every change (once per update bracket).
class NotifyingStrings : public StringListObject {
public:
    explicit NotifyingStrings(QObject *parent, std::function<void(const QStringList &)> changed);
};
