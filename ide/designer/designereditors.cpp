/*
 * Supplies property editors for the designer, two of them with dialogs. The work on the document
 * sits in free functions such as MasterFieldsChoice, AddChartSeries and MoveChartSeries, and the
 * dialogs only show their results and call them. The two dialogs differ in when they write: the
 * master fields are stored once, after OK, while the series list changes the document at each
 * click and reads it again to redraw itself. The position of a kind in ChartSeriesKinds is the tag
 * shared by the menu, the icons and the creation of series. RegisterKorvelDesignerEditors has to
 * run before a registry can offer these editors.
 */
#include "ide/designer/designereditors.h"

#include "core/errors.h"
#include "core/objectholder.h" // SplitCommaText
#include "core/prompts.h"
#include "platform/designer/designdialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace designereditors_p {
namespace {

// The name a component reference property holds ("DataSource1"); empty when unset.
QString referenceName(const FormObject &block, const QString &property)
{
    const FormProperty *p = block.findProperty(property);
    // Only an identifier can name a component, so a string value counts as unset, and so does
    // "nil" in any case.
    if (!p || p->value.kind != FormValue::Kind::Identifier || p->value.text.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        return QString();
    // A reference into another form ("Form2.DataSource1") names its component last.
    return p->value.text.section(QLatin1Char('.'), -1);
}

// Gives write access to a block, for use inside a document edit, which hands out the root as a
// changeable object. The pointer must not be kept after a children list has changed.
FormObject *findBlock(FormObject &block, const QString &name)
{
    if (block.name.compare(name, Qt::CaseInsensitive) == 0)
        return &block;
    for (FormObject &child : block.children) {
        if (FormObject *found = findBlock(child, name))
            return found;
    }
    return nullptr;
}

bool isSeries(const QString &className)
{
    const TDesignClass *cls = TDesignRegistry::instance().FindClass(className);
    // Goes by descent, so a class derived from a registered series counts too. An unregistered
    // class does not.
    return cls && cls->InheritsFrom(u"TChartSeries");
}

// The pages of a notebook: its unnamed page blocks, in order.
QList<const FormObject *> notebookPages(const FormObject &notebook)
{
    // Other children are passed over, so a position in this list is the number PageIndex holds.
    QList<const FormObject *> pages;
    for (const FormObject &child : notebook.children) {
        if (child.className.compare(QLatin1String("TPage"), Qt::CaseInsensitive) == 0)
            pages.append(&child);
    }
    return pages;
}

QString pageCaption(const FormObject &page)
{
    const FormProperty *caption = page.findProperty(QStringLiteral("Caption"));
    return caption ? caption->value.text : QString();
}

// A small picture of each kind of series, drawn rather than shipped as files.
QIcon seriesIcon(int tag)
{
    // The background has to be cleared first, since a new pixmap's contents are undefined and
    // would show through around the drawing.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(200, 30, 30), green(30, 140, 30), blue(30, 60, 200);
    p.setPen(QPen(Qt::black, 1));
    // The case numbers are positions in ChartSeriesKinds. Moving or inserting an entry there means
    // renumbering here, or kinds will show each other's pictures.
    switch (tag) {
    case 0: // line
    case 7: // fast line
        // Both line kinds share one shape; only the colour tells them apart, red for 0 and blue
        // for 7.
        p.setPen(QPen(tag == 0 ? red : blue, 2));
        p.drawPolyline(QPolygon({QPoint(1, 13), QPoint(5, 6), QPoint(9, 10), QPoint(14, 2)}));
        break;
    case 1: { // area
        QPainterPath path;
        path.moveTo(1, 15);
        path.lineTo(1, 9);
        path.lineTo(6, 4);
        path.lineTo(10, 8);
        path.lineTo(15, 3);
        path.lineTo(15, 15);
        path.closeSubpath();
        // Filled first and outlined after, so the black edge lies on top of the green.
        p.fillPath(path, green);
        p.drawPath(path);
        break;
    }
    case 2: // points
        p.setBrush(red);
        // Each point is the middle of a 4 by 4 square: (3, 11) gives one that starts at (1, 9).
        for (const QPoint &c : {QPoint(3, 11), QPoint(7, 5), QPoint(12, 9)})
            p.drawRect(QRect(c - QPoint(2, 2), QSize(4, 4)));
        break;
    case 3: // bars
        p.setBrush(red);
        // Top and height add up to 15 in all three bars (8+7, 3+12, 6+9), so they stand on one
        // base line.
        p.drawRect(1, 8, 3, 7);
        p.drawRect(6, 3, 3, 12);
        p.drawRect(11, 6, 3, 9);
        break;
    case 4: // horizontal bars
        p.setBrush(green);
        p.drawRect(1, 1, 8, 3);
        p.drawRect(1, 6, 13, 3);
        p.drawRect(1, 11, 10, 3);
        break;
    case 5: // pie
        p.setBrush(red);
        // Qt counts angles in sixteenths of a degree, hence the factor 16. Red takes 270 degrees
        // and blue starts there and takes the other 90, which closes the circle.
        p.drawPie(QRect(1, 1, 14, 14), 0, 270 * 16);
        p.setBrush(blue);
        p.drawPie(QRect(1, 1, 14, 14), 270 * 16, 90 * 16);
        break;
    case 6: // shape
        p.setBrush(QColor(240, 200, 40));
        p.drawEllipse(QRect(2, 2, 12, 12));
        break;
    case 8: // arrows
        p.setPen(QPen(blue, 2));
        // The shaft ends at (13, 3), and the two short lines from that point form the head.
        p.drawLine(2, 13, 13, 3);
        p.drawLine(13, 3, 8, 4);
        p.drawLine(13, 3, 12, 8);
        break;
    case 9: // gantt
        p.setBrush(blue);
        p.drawRect(1, 2, 7, 3);
        p.drawRect(5, 7, 8, 3);
        p.drawRect(9, 12, 6, 3);
        break;
    default: // bubbles
        // Tag 10, the last kind, lands here, as would any number without a case of its own. The
        // red circle is drawn second and covers part of the green one.
        p.setBrush(green);
        p.drawEllipse(QRect(1, 7, 8, 8));
        p.setBrush(red);
        p.drawEllipse(QRect(8, 2, 6, 6));
        break;
    }
    return QIcon(pm);
}

// Gives each editor class a plain function that the registry can store and call later with the
// context of the edit.
template <typename P>
std::unique_ptr<TDesignPropertyEditor> make(const TDesignEditContext &context)
{
    return std::make_unique<P>(context);
}

} // namespace
} // namespace designereditors_p

// Follows the references from the detail data set: its MasterSource names a source, and that
// source's DataSet names the master, whose fields are offered. Either link missing ends in a user
// error with its own text, which the caller has to catch.
TMasterFieldsChoice MasterFieldsChoice(const TDesignDocument &document, const QString &dataSet)
{
    using designereditors_p::referenceName;
    const FormObject *block = document.Find(dataSet);
    const QString sourceName = block ? referenceName(*block, QStringLiteral("MasterSource")) : QString();
    const FormObject *source = sourceName.isEmpty() ? nullptr : document.Find(sourceName);
    // An unknown data set, an unset MasterSource and a name that is not in the document all end
    // here. Past this point block cannot be null, which the reading of MasterFields below relies
    // on.
    if (!source)
        throw EDravexUserError(QStringLiteral("MasterSource property is empty."));
    const QString masterName = referenceName(*source, QStringLiteral("DataSet"));
    const FormObject *master = masterName.isEmpty() ? nullptr : document.Find(masterName);
    if (!master)
        throw EDravexUserError(QStringLiteral("MasterSource property should point to dataset object."));
    TMasterFieldsChoice choice;
    // A master without FieldDefs is no error; the choice is then simply empty.
    if (const FormProperty *defs = master->findProperty(QStringLiteral("FieldDefs"))) {
        for (const FormCollectionItem &item : defs->value.collection) {
            for (const FormProperty &p : item.properties) {
                if (p.name == QLatin1String("FieldName"))
                    choice.Fields.append(p.value.text);
            }
        }
    }
    const FormProperty *current = block->findProperty(QStringLiteral("MasterFields"));
    const QStringList named = current ? SplitCommaText(current->value.text) : QStringList();
    // Walks the master's fields rather than the stored names, so ticks follow the master's order
    // and names it lacks drop out: fields A, B, C with "C,X,A" stored give A and C.
    for (const QString &field : choice.Fields) {
        if (named.contains(field))
            choice.Checked.append(field);
    }
    return choice;
}

QString MasterFieldsText(const QStringList &fields, const QList<bool> &ticked)
{
    QStringList chosen;
    for (int i = 0; i < fields.size(); ++i) {
        // value(i) yields false past the end, so a tick list shorter than the fields leaves the
        // rest out. Fields A, B, C with ticks true, false, true give "A,C".
        if (ticked.value(i))
            chosen.append(fields.at(i));
    }
    return chosen.join(QLatin1Char(','));
}

TMasterFieldsEdit::TMasterFieldsEdit(const TMasterFieldsChoice &choice, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MasterFieldsEdit"));
    setWindowTitle(QStringLiteral("MasterFields editor"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("&Available fields:"), this);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // Makes the label's shortcut letter move the focus to the list, since a label cannot take it.
    label->setBuddy(CheckListBox1);
    for (const QString &field : choice.Fields) {
        // Passing the list as parent both adds the item and makes the list its owner.
        auto *item = new QListWidgetItem(field, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state, so unticked fields need
        // one set as well.
        item->setCheckState(choice.Checked.contains(field) ? Qt::Checked : Qt::Unchecked);
    }
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(CheckListBox1, 1);
    layout->addWidget(buttons);
    resize(260, 300);
}

// Reads the ticks from the widgets as they stand, so it must be called while the dialog still
// exists.
QString TMasterFieldsEdit::MasterFields() const
{
    QStringList fields;
    QList<bool> ticked;
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        fields.append(CheckListBox1->item(i)->text());
        ticked.append(CheckListBox1->item(i)->checkState() == Qt::Checked);
    }
    return MasterFieldsText(fields, ticked);
}

void TMasterFieldsProperty::Edit()
{
    // The fields are looked up for the first selected component only.
    if (FContext.Targets.isEmpty())
        return;
    TMasterFieldsChoice choice;
    try {
        // Looked up before the dialog is built: if a link is missing, the user sees the message
        // and no empty dialog.
        choice = MasterFieldsChoice(FContext.Host->Document(), FContext.Targets.first().Component);
    } catch (const EDravexUserError &e) {
        userPrompts()->message(e.message(), mtError, mbOK, QApplication::applicationName());
        return;
    }
    TMasterFieldsEdit dialog(choice, FContext.Host->DialogParent());
    // Leaving by Cancel keeps the old value untouched. OK with nothing ticked does write, and
    // stores an empty text.
    if (TDesignDialogs::Exec(dialog) != QDialog::Accepted)
        return;
    SetFormValue(FormValue::stringValue(dialog.MasterFields()));
}

// A variable, so another source of ports can be put in its place. The default returns the system's
// full location of each port, not its short name.
std::function<QStringList()> TComPortProperty::AvailablePorts = [] {
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    return ports;
};

QStringList TComPortProperty::GetValues() const
{
    // A cleared function gives an empty list instead of a failed call.
    QStringList ports = AvailablePorts ? AvailablePorts() : QStringList();
    // Sorted character by character, so "ttyS10" comes before "ttyS2".
    std::sort(ports.begin(), ports.end());
    return ports;
}

// Shows the caption of the page PageIndex points at, since the pages themselves have no names to
// show.
QString TActivePageProperty::GetValue() const
{
    const FormObject *notebook = FContext.Targets.isEmpty() ? nullptr : TargetComponent(FContext.Host->Document(), FContext.Targets.first());
    if (!notebook)
        return QStringLiteral("Unknown");
    const QList<const FormObject *> pages = designereditors_p::notebookPages(*notebook);
    const qint64 index = TDesignDocument::IntegerOf(*notebook, QStringLiteral("PageIndex"));
    // With two pages, index 1 gives the second caption, while -1 or 2 gives an empty text.
    return index >= 0 && index < pages.size() ? designereditors_p::pageCaption(*pages.at(index)) : QString();
}

// The captions must stay in page order and complete, because SetValue takes a caption's position
// here as the page index.
QStringList TActivePageProperty::GetValues() const
{
    const FormObject *notebook = FContext.Targets.isEmpty() ? nullptr : TargetComponent(FContext.Host->Document(), FContext.Targets.first());
    QStringList captions;
    if (notebook) {
        for (const FormObject *page : designereditors_p::notebookPages(*notebook))
            captions.append(designereditors_p::pageCaption(*page));
    }
    return captions;
}

void TActivePageProperty::SetValue(const QString &text)
{
    // The first match counts, so of two pages with equal captions the earlier is chosen. An
    // unknown caption throws before anything is written.
    const qsizetype index = GetValues().indexOf(text);
    if (index < 0)
        throw EDravexUserError(QStringLiteral("Invalid property value"));
    // The designer shows the notebook's page by its index and redraws it.
    FContext.Host->WriteValue(FContext.Targets, QStringLiteral("PageIndex"), FormValue::integerValue(index));
}

// The order is part of the contract: the position is the tag used by seriesIcon, the menu of the
// series editor, AddChartSeries and ChartSeriesImage. The list is built once, on the first call.
const QList<TSeriesKind> &ChartSeriesKinds()
{
    static const QList<TSeriesKind> kinds = {
        {"Line Series", "TLineSeries"},   {"Area Series", "TAreaSeries"},   {"Point Series", "TPointSeries"},
        {"Bar Series", "TBarSeries"},     {"Horizontal Bar Series", "THorizBarSeries"},
        {"Pie Series", "TPieSeries"},     {"Shape Series", "TChartShape"},  {"Fast Line Series", "TFastLineSeries"},
        {"Arrow Series", "TArrowSeries"}, {"Gantt Series", "TGanttSeries"}, {"Bubble Series", "TBubbleSeries"},
    };
    return kinds;
}

int ChartSeriesImage(const QString &className)
{
    const TDesignClass *cls = TDesignRegistry::instance().FindClass(className);
    if (!cls)
        return 0;
    const QList<TSeriesKind> &kinds = ChartSeriesKinds();
    // Runs from the last kind down to 1, so a class that descends from two of the kinds gets the
    // one with the higher tag. Tag 0 needs no test, as it is the answer when nothing else fits.
    for (int tag = int(kinds.size()) - 1; tag > 0; --tag) {
        if (cls->InheritsFrom(QString::fromLatin1(kinds.at(tag).ClassName)))
            return tag;
    }
    return 0;
}

// Keeps the order of the chart's children and leaves out those that are no series. An unknown
// chart gives an empty list.
QStringList ChartSeriesNames(const TDesignDocument &document, const QString &chart)
{
    QStringList names;
    if (const FormObject *block = document.Find(chart)) {
        for (const FormObject &child : block->children) {
            if (designereditors_p::isSeries(child.className))
                names.append(child.name);
        }
    }
    return names;
}

QString AddChartSeries(TDesignDocument &document, const QString &chart, int tag)
{
    const QList<TSeriesKind> &kinds = ChartSeriesKinds();
    // A refused call leaves the document alone and returns an empty name, as no series was made.
    if (tag < 0 || tag >= kinds.size() || !document.Find(chart))
        return QString();
    FormObject series;
    series.className = QString::fromLatin1(kinds.at(tag).ClassName);
    // Chosen before the edit starts, while the document does not yet hold the new block.
    series.name = document.UniqueName(series.className);
    // The chart is looked up again inside the edit, because the block to change must come from the
    // root that Edit passes in.
    document.Edit(QStringLiteral("Add series"), [&](FormObject &root) {
        if (FormObject *block = designereditors_p::findBlock(root, chart))
            block->children.push_back(series);
    });
    return series.name;
}

bool MoveChartSeries(TDesignDocument &document, const QString &chart, const QString &series, int delta)
{
    QStringList order = ChartSeriesNames(document, chart);
    const qsizetype at = order.indexOf(series);
    const qsizetype to = at + delta;
    // An unknown series has position -1, and a move past either end is refused. In A, B, C, moving
    // C by +1 aims at 3 and fails, while -1 swaps it with B and gives A, C, B.
    if (at < 0 || to < 0 || to >= order.size())
        return false;
    order.swapItemsAt(at, to);
    document.SetChildOrder(chart, order);
    return true;
}

// Keeps a reference to the document, which must outlive the dialog, and the chart by name rather
// than by pointer, so that edits to the tree cannot leave it dangling.
TSeriesListEditor::TSeriesListEditor(TDesignDocument &document, QString chart, QWidget *parent)
    : QDialog(parent), FDocument(document), FChart(std::move(chart))
{
    setObjectName(QStringLiteral("SeriesListEditor"));
    setWindowTitle(QStringLiteral("Series List Editor"));
    SeriesList = new QTreeWidget(this);
    SeriesList->setObjectName(QStringLiteral("SeriesList"));
    SeriesList->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Name")});
    SeriesList->setRootIsDecorated(false);
    SeriesList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    AddSeries = new QToolButton(this);
    AddSeries->setObjectName(QStringLiteral("AddSeries"));
    AddSeries->setText(QStringLiteral("Add series"));
    // The button has no action of its own; pressing it opens the menu of kinds at once.
    AddSeries->setPopupMode(QToolButton::InstantPopup);
    AddSeries->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(AddSeries);
    const QList<TSeriesKind> &kinds = ChartSeriesKinds();
    for (int tag = 0; tag < kinds.size(); ++tag) {
        QAction *action = menu->addAction(designereditors_p::seriesIcon(tag), QString::fromLatin1(kinds.at(tag).MenuText));
        action->setData(tag);
        // The tag is captured by value, so each entry keeps its own number after the loop has
        // moved on.
        connect(action, &QAction::triggered, this, [this, tag] { AddSeriesClick(tag); });
    }
    AddSeries->setMenu(menu);
    DeleteSeriesBtn = new QPushButton(QStringLiteral("Delete"), this);
    DeleteSeriesBtn->setObjectName(QStringLiteral("DeleteSeriesBtn"));
    Up = new QPushButton(QStringLiteral("Up"), this);
    Up->setObjectName(QStringLiteral("Up"));
    Down = new QPushButton(QStringLiteral("Down"), this);
    Down->setObjectName(QStringLiteral("Down"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(DeleteSeriesBtn, &QPushButton::clicked, this, &TSeriesListEditor::DeleteSeriesBtnClick);
    connect(Up, &QPushButton::clicked, this, &TSeriesListEditor::UpClick);
    connect(Down, &QPushButton::clicked, this, &TSeriesListEditor::DownClick);
    // There is nothing to confirm or take back on closing, since each change is already in the
    // document.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QVBoxLayout;
    // The casts give the list one element type; without them the mixed pointer types would not
    // compile.
    for (QWidget *w : {static_cast<QWidget *>(AddSeries), static_cast<QWidget *>(DeleteSeriesBtn), static_cast<QWidget *>(Up),
                       static_cast<QWidget *>(Down)}) {
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(w);
    }
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(SeriesList, 1);
    layout->addLayout(buttons);
    // Each call puts the second widget right after the first, so the calls have to follow the
    // chain from the list to Close.
    setTabOrder(SeriesList, AddSeries);
    setTabOrder(AddSeries, DeleteSeriesBtn);
    setTabOrder(DeleteSeriesBtn, Up);
    setTabOrder(Up, Down);
    setTabOrder(Down, close);
    resize(380, 260);
    refresh(QString());
}

QString TSeriesListEditor::Selected() const
{
    const QTreeWidgetItem *item = SeriesList->currentItem();
    // The current item can exist without being selected, so both are tested. Column 1 holds the
    // name, the only link from a row back to its block.
    return item && item->isSelected() ? item->text(1) : QString();
}

void TSeriesListEditor::refresh(const QString &select)
{
    // The rows are rebuilt from the document each time, so they cannot drift from it, but the
    // selection is lost and has to be set again by name.
    SeriesList->clear();
    for (const QString &name : ChartSeriesNames(FDocument, FChart)) {
        const QString className = FDocument.Find(name)->className;
        auto *item = new QTreeWidgetItem(SeriesList, {className, name});
        // The icon follows the class's descent, so a derived series shows the picture of its kind.
        item->setIcon(0, designereditors_p::seriesIcon(ChartSeriesImage(className)));
        if (name == select)
            SeriesList->setCurrentItem(item);
    }
}

// The new series comes back selected, ready to be moved or deleted.
void TSeriesListEditor::AddSeriesClick(int tag) { refresh(AddChartSeries(FDocument, FChart, tag)); }

void TSeriesListEditor::DeleteSeriesBtnClick()
{
    const QString series = Selected();
    if (series.isEmpty())
        return;
    FDocument.DeleteComponents({series});
    refresh(QString());
}

void TSeriesListEditor::move(int delta)
{
    const QString series = Selected();
    // The moved series stays selected, so Up or Down can be pressed repeatedly. A refused move
    // leaves the list as it is.
    if (!series.isEmpty() && MoveChartSeries(FDocument, FChart, series, delta))
        refresh(series);
}

void TSeriesListEditor::UpClick() { move(-1); }
void TSeriesListEditor::DownClick() { move(+1); }

void TSeriesListProperty::Edit()
{
    if (FContext.Targets.isEmpty())
        return;
    TSeriesListEditor dialog(FContext.Host->Document(), FContext.Targets.first().Component, FContext.Host->DialogParent());
    // The result is ignored, as the dialog has already written its changes.
    TDesignDialogs::Exec(dialog);
}

void RegisterKorvelDesignerEditors(TPropertyEditorRegistry &registry)
{
    using designereditors_p::make;
    // Each entry gives the property's type, the class, the property's name and the function that
    // makes the editor. The names are plain text, so a misspelt one still compiles.
    registry.Register(QStringLiteral("String"), QStringLiteral("TFDataSet"), QStringLiteral("MasterFields"), make<TMasterFieldsProperty>);
    registry.Register(QStringLiteral("Integer"), QStringLiteral("TButtonGrid"), QStringLiteral("ColCount"), make<TColCountProperty>);
    registry.Register(QStringLiteral("String"), QStringLiteral("TsComPort"), QStringLiteral("Port"), make<TComPortProperty>);
    registry.Register(QStringLiteral("String"), QStringLiteral("TFDataSet"), QStringLiteral("LogicalName"), make<TLogicalNameProperty>);
    registry.Register(QStringLiteral("String"), QStringLiteral("TNotebook"), QStringLiteral("ActivePage"), make<TActivePageProperty>);
    registry.Register(QStringLiteral("TChartSeriesList"), QString(), QString(), make<TSeriesListProperty>);
}
