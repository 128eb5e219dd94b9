#pragma once
// The inspector's custom editors for this system's components, registered with the editor
// registry when it is first used:
//   - MasterFields of a data set: a check list of the master data set's field definitions;
//   - ColCount of a button grid: shown, never set (the grid's columns decide);
//   - Port of a serial port: the machine's serial ports as a sorted list;
//   - LogicalName of a data set: not typed (it changes only by the data set's own rules).

#include "ide/designer/propertyeditors.h"

#include <QDialog>

class QListWidget;

// Registers the editors above (called once by TPropertyEditorRegistry::instance()).
void RegisterKorvelDesignerEditors(TPropertyEditorRegistry &registry);

// What the master fields dialog shows for a data set of the design: the master data set's field
// names in their order and those of them MasterFields names. Raises EDravexUserError "MasterSource
// property is empty." without a master source and "MasterSource property should point to dataset
// object." when the source has no data set.
struct TMasterFieldsChoice {
    QStringList Fields;
    QStringList Checked;
};
TMasterFieldsChoice MasterFieldsChoice(const TDesignDocument &document, const QString &dataSet);
// The ticked fields in list order, as comma text.
QString MasterFieldsText(const QStringList &fields, const QList<bool> &ticked);

class TMasterFieldsEdit : public QDialog {
    Q_OBJECT
public:
    TMasterFieldsEdit(const TMasterFieldsChoice &choice, QWidget *parent = nullptr);
    QString MasterFields() const;
    QListWidget *CheckListBox1 = nullptr;
};

class TMasterFieldsProperty : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override { return paDialog | paNotTyped; }
    QString GetValue() const override { return QStringLiteral("(MasterFields)"); }
    void SetValue(const QString &) override {}
    void Edit() override;
};

class TColCountProperty : public TIntegerPropertyEditor {
public:
    using TIntegerPropertyEditor::TIntegerPropertyEditor;
    void SetValue(const QString &) override {}
};

class TComPortProperty : public TStringPropertyEditor {
public:
    using TStringPropertyEditor::TStringPropertyEditor;
    unsigned Attributes() const override { return paValueList | paSortList | paMultiSelect | paRevertable; }
    QStringList GetValues() const override;
    // The ports the machine has ("/dev/ttyS0", "/dev/ttyUSB0" ...); tests put their list here.
    static std::function<QStringList()> AvailablePorts;
};

class TLogicalNameProperty : public TStringPropertyEditor {
public:
    using TStringPropertyEditor::TStringPropertyEditor;
    unsigned Attributes() const override { return paNotTyped; }
    void SetValue(const QString &) override {}
};
