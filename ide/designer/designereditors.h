#pragma once
// The inspector's custom editors for this system's components, registered with the editor
// registry when it is first used:
//   - MasterFields of a data set: a check list of the master data set's field definitions;
//   - ColCount of a button grid: shown, never set (the grid's columns decide);
//   - Port of a serial port: the machine's serial ports as a sorted list;
//   - LogicalName of a data set: not typed (it changes only by the data set's own rules);
//   - ActivePage of a notebook: its pages' captions as a list; picking one shows that page;
//   - the series of a chart: a dialog that adds, deletes and reorders them.

#include "ide/designer/propertyeditors.h"

#include <QDialog>

class QListWidget;
class QTreeWidget;
class QToolButton;
class QPushButton;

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

class TActivePageProperty : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override { return paValueList | paNotTyped; }
    // The caption of the page shown; "Unknown" without a notebook.
    QString GetValue() const override;
    QStringList GetValues() const override;
    // Shows the page of that caption (a notebook keeps the page shown as its PageIndex).
    void SetValue(const QString &text) override;
};

// ---- Chart series ---------------------------------------------------------------------------------

// The kinds of series the Add series menu offers, in menu order; a kind's index is its tag and
// the index of its image.
struct TSeriesKind {
    const char *MenuText;  // "Line Series"
    const char *ClassName; // "TLineSeries"
};
const QList<TSeriesKind> &ChartSeriesKinds();
// How many sample values a series shows on the designed chart.
constexpr int DesignSampleCount = 12;
// The image of a series: the highest tag whose class it is or inherits from; 0 when none.
int ChartSeriesImage(const QString &className);
// The series of a chart, in the chart's order.
QStringList ChartSeriesNames(const TDesignDocument &document, const QString &chart);
// Adds a series of the kind (a tag) to the chart under the first free name of its class
// ("LineSeries1"); answers the name.
QString AddChartSeries(TDesignDocument &document, const QString &chart, int tag);
// Moves a series one place (delta -1 or +1) in its chart's order; false at the ends.
bool MoveChartSeries(TDesignDocument &document, const QString &chart, const QString &series, int delta);

class TSeriesListEditor : public QDialog {
    Q_OBJECT
public:
    TSeriesListEditor(TDesignDocument &document, QString chart, QWidget *parent = nullptr);
    void AddSeriesClick(int tag);
    void DeleteSeriesBtnClick();
    void UpClick();
    void DownClick();
    // The series of the selected row; empty without a selection.
    QString Selected() const;

    QTreeWidget *SeriesList = nullptr;
    QToolButton *AddSeries = nullptr;
    QPushButton *DeleteSeriesBtn = nullptr;
    QPushButton *Up = nullptr;
    QPushButton *Down = nullptr;

private:
    void refresh(const QString &select);
    void move(int delta);
    TDesignDocument &FDocument;
    QString FChart;
};

class TSeriesListProperty : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override { return paDialog | paNotTyped; }
    QString GetValue() const override { return QStringLiteral("(TMChartSeriesList)"); }
    void SetValue(const QString &) override {}
    void Edit() override;
};
