#pragma once
// The form the form wizard builds: its fields (TPropData), the layout options it reads from the
// settings, and TWizardBuilder, which lays the fields out as design components and writes the
// code of LoadObjectData and SaveObjectData beside them.
//
// The layout measures captions with injectable metrics, so tests fix the numbers:
//
//     TWizardBuilder b(metrics, options);
//     FormObject form = b.BuildForm(fields, "User.PersonForm");
//     // b.LoadCode(), b.SaveCode(): the methods' lines, each ending with " q"

#include "platform/designer/formstream.h"

#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFont;
class TVRegistry;

// The lookup query of a field: the combo box is filled by QueryClass:QueryName, shows the column
// QueryFields and keeps the column IdField (or the row's ID) as each item's object.
struct TWizardQuery {
    QString QueryClass;
    QString QueryName;
    QString IdField;
    QString QueryFields;
};

// One chosen field, or one list group, of the data class.
struct TPropData {
    // The path written after "ObjectRef." (names joined by "." through embedded objects); for a
    // sub-field of a group, the path below the group's property.
    QString Path;
    bool IsGroup = false;
    quint8 Collection = 4; // the source property's collection kind (4: a single value)
    QString DisplayName;
    int DisplayWidth = 121;
    bool IsReference = false;
    QString RefClassName;
    QString RefFieldName;
    bool IsLookup = false;
    TWizardQuery Lookup;
    // The property the entry was made from (its own name, not the path): controls are named
    // after it.
    QString PropertyName;
    // A group's sub-fields, in their order.
    QList<std::shared_ptr<TPropData>> SubFields;
};
using TPropDataList = QList<std::shared_ptr<TPropData>>;

// The options of the layout page, kept under "FormWizard" in the settings.
struct TWizardOptions {
    int LabelPlacement = 0;   // 0 left of the edit, 1 above it
    int FieldsPlacement = 1;  // 0 several fields a row, 1 one field a row
    int LabelColor = 0;       // the labels' font colour
    int ListControl = 1;      // groups with sub-fields: 0 button grid, 1 list view
    QString LBCaptions = QStringLiteral("Add,Edit,Delete");
    int LBVPosition = 0;      // list buttons: 0 below the list, 1 above it
    int LBHPosition = 1;      // list buttons: 0 aligned left, 1 aligned right
    QString MBCaptions = QStringLiteral("OK,Cancel");
    int MBPosition = 0;       // form buttons: 0 along the bottom, 1 down the right side
    bool BooleanFields = true;

    static QString SubKey() { return QStringLiteral("FormWizard"); }
    void Load(const TVRegistry &settings);
    void Save(TVRegistry &settings) const;
};

// How wide and high a caption is on the new form.
class IWizardMetrics {
public:
    virtual ~IWizardMetrics() = default;
    virtual int TextWidth(const QString &text) const = 0;
    virtual int TextHeight() const = 0;
};

// Metrics of a real font.
class TFontWizardMetrics : public IWizardMetrics {
public:
    explicit TFontWizardMetrics(const QFont &font);
    int TextWidth(const QString &text) const override;
    int TextHeight() const override;

private:
    int FHeight = 13;
    std::function<int(const QString &)> FWidth;
};

class TWizardBuilder {
public:
    TWizardBuilder(const IWizardMetrics &metrics, TWizardOptions options);

    // Lays the fields out on a new form captioned with the class name, in the fields' order,
    // and fills LoadCode and SaveCode.
    FormObject BuildForm(const TPropDataList &fields, const QString &caption);
    const QStringList &LoadCode() const { return FLoadCode; }
    const QStringList &SaveCode() const { return FSaveCode; }

    // The width a field asks for in a row (a group with sub-fields: its columns and a margin).
    int FieldWidth(const TPropData &field) const;

    static constexpr int EditHeight = 21;
    static constexpr int ListHeight = 200;
    static constexpr int ButtonWidth = 75;
    static constexpr int ButtonHeight = 25;

private:
    struct Extent {
        int width = 0;
        int height = 0;
    };
    Extent placeField(FormObject &form, const TPropData &field, int x, int y);
    Extent placeGroup(FormObject &form, const TPropData &field, int x, int y);
    // Adds the list buttons around the control's rectangle (which moves down when the buttons
    // stand on top); true when any was made.
    bool addListButtons(FormObject &form, QRect &rect, bool top, bool left);
    void addFormButtons(FormObject &form);
    FormObject &addLabel(FormObject &form, const TPropData &field, int x, int y);
    // A component named first, or by the fallback pattern with its counter when the first name
    // is taken or no identifier.
    FormObject &addComponent(FormObject &form, const QString &className, const QString &name,
                             const QString &fallback, int &counter);
    void setBounds(FormObject &component, int left, int top, int width, int height);
    int labelHeight() const { return FMetrics.TextHeight(); }

    const IWizardMetrics &FMetrics;
    TWizardOptions FOptions;
    QStringList FLoadCode;
    QStringList FSaveCode;
    QSet<QString> FNames;
    int FButtonCounter = 1;
    int FLabelCounter = 1;
    int FEditCounter = 1;
    int FComboCounter = 1;
    int FListBoxCounter = 1;
    int FListViewCounter = 1;
    int FGridCounter = 1;
    int FTabOrder = 0;
    int FClientWidth = 300;
    int FClientHeight = 200;
};

// Comma-separated captions as the wizard splits them; an empty text gives none.
QStringList SplitWizardCaptions(const QString &text);
