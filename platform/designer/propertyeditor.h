#pragma once
// One row of the object inspector: a property of the selected components, or a part of one (a
// member of a set, a property of a sub-object). The inspector knows rows only through this class;
// what a row edits and how it turns text into a value is the business of the program that makes
// the rows (kind by kind, plus custom editors for single properties).
//
// How the inspector uses a row:
//   - the name column shows Name(), the value column GetValue() (or PaintValue() for rows that
//     draw, such as colours);
//   - paValueList: the value cell is a drop-down of GetValues(); typed text is allowed unless the
//     row says paNotTyped;
//   - paDialog: the value cell has an ellipsis button that runs Edit();
//   - paSubProperties: the row expands into GetProperties();
//   - paReadOnly: the value cannot be changed in the cell;
//   - a double click on the value runs Activate() (by default Edit() for dialog rows, the next
//     value of the list otherwise).
// SetValue() and Edit() raise (EDravexUserError and the like) to refuse a value; the inspector
// shows the message and the old value stays.

#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

enum TPropertyAttribute : unsigned {
    paValueList = 1u << 0,
    paSubProperties = 1u << 1,
    paDialog = 1u << 2,
    paMultiSelect = 1u << 3, // offered while several components are selected
    paReadOnly = 1u << 4,
    paSortList = 1u << 5,
    paRevertable = 1u << 6,
    paNotTyped = 1u << 7,    // values come from the list or the dialog only
    paOwnerDraw = 1u << 8    // PaintValue draws the value
};

class TPropertyEditor {
public:
    virtual ~TPropertyEditor() = default;

    virtual QString Name() const = 0;
    // The declared type ("TColor", "TFont"); what help and custom editors are keyed on.
    virtual QString TypeName() const { return QString(); }
    virtual unsigned Attributes() const { return paMultiSelect; }
    // The value as text; empty while the selected components disagree.
    virtual QString GetValue() const = 0;
    virtual void SetValue(const QString &text) = 0;
    virtual QStringList GetValues() const { return {}; }
    // The ellipsis button's action.
    virtual void Edit() {}
    // A double click on the value.
    virtual void Activate();
    virtual std::vector<std::unique_ptr<TPropertyEditor>> GetProperties() const { return {}; }
    // Draws the value (for paOwnerDraw rows); the text is drawn by default.
    virtual void PaintValue(QPainter &painter, const QRect &rect, const QPalette &palette, bool selected) const;
    // The value is not the property's default (shown bold).
    virtual bool IsModified() const { return false; }
};
