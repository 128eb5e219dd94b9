#pragma once
// Regular-expression matching with a result list of 1-based positions, over QRegularExpression.

#include <QList>
#include <QString>

class QRegularExpression;

// One match: position (1-based in the searched text), length and the matched text.
struct TRegExpResultItem {
    int Position = 0;
    int Length = 0;
    QString Text;
};

class TRegExpResultList {
public:
    void Add(int position, int length, const QString &text);
    void Clear();
    int Count() const;
    // Copies the item at index (from 0) into item; item is left unchanged and false returned
    // when the index is out of range.
    bool GetItem(int index, TRegExpResultItem &item) const;
    const QList<TRegExpResultItem> &items() const { return FItems; }

private:
    QList<TRegExpResultItem> FItems;
};

// The modifier bits of the flag byte, in their order: i case-insensitive, r extended letter
// ranges, s "." matches line breaks too, g greedy quantifiers, m multi-line anchors, x extended
// syntax. A bit that is not set switches its modifier off, so without g every quantifier is lazy.
// Unicode ranges already hold every letter, so r changes nothing here.
enum TRegExprModifier : int {
    reModifierI = 0x01,
    reModifierR = 0x02,
    reModifierS = 0x04,
    reModifierG = 0x08,
    reModifierM = 0x10,
    reModifierX = 0x20,
};

void SetRegExprModifiers(QRegularExpression &expression, int flags);

// True when the expression with those modifiers matches somewhere in the text. An expression that
// does not compile raises EDravexUserError with the reason and where it is.
bool RegExprMatches(const QString &text, const QString &expression, int flags);

// No list: false. Otherwise the list is cleared and the expression run once; no match gives
// false. A match adds the whole match and then every group that took part in it, in group order,
// each with its 1-based position, length and text, and gives true.
bool RegExprFind(const QString &text, const QString &expression, TRegExpResultList *results, int flags);
