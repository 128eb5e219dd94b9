#include "ide/classdialogs/queryviewform.h"

#include "core/dataset/dbtypes.h"
#include "core/errors.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "ide/classdialogs/classlookup.h"
#include "ide/classdialogs/classqueryrows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace queryviewform_p {
namespace {

QString parametersCaption()
{
    return QStringLiteral("%1").arg(QStringLiteral("Parameters:"));
}

// The column an entry reads: its text before " (", trimmed.
QString fieldNameOf(const QString &entry)
{
    const int at = entry.indexOf(QLatin1String(" ("));
    return (at < 0 ? entry : entry.left(at)).trimmed();
}

} // namespace
} // namespace queryviewform_p

QVariantList ParseQueryArguments(const QString &text)
{
    QVariantList args;
    if (text.isEmpty())
        return args;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = piece.toInt(&ok);
        if (ok && number != -1)
            args << number;
        else
            args << piece;
    }
    return args;
}

TQueryViewForm::TQueryViewForm(IClassLookup &lookup, TMConnect *connection, QWidget *parent)
    : QDialog(parent), FLookup(lookup), FConnection(connection)
{
    setObjectName(QStringLiteral("QueryViewForm"));
    setWindowTitle(QStringLiteral("Query Viewer"));
    resize(720, 520);

    FClass = new QComboBox(this);
    FClass->setObjectName(QStringLiteral("cmbQueryClass"));
    FClass->setMinimumContentsLength(24);
    FQuery = new QComboBox(this);
    FQuery->setObjectName(QStringLiteral("cmbQueryName"));
    FFields = new QListWidget(this);
    FFields->setObjectName(QStringLiteral("clbFields"));
    FParametersLabel = new QLabel(this);
    FParametersLabel->setObjectName(QStringLiteral("lblParameters"));
    FParameters = new QLineEdit(this);
    FParameters->setObjectName(QStringLiteral("edtParameters"));
    FParametersLabel->setBuddy(FParameters);
    auto *resultsBox = new QGroupBox(QStringLiteral("Results"), this);
    FResults = new QTreeWidget(resultsBox);
    FResults->setObjectName(QStringLiteral("listResults"));
    FResults->setRootIsDecorated(false);
    FResults->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    (new QVBoxLayout(resultsBox))->addWidget(FResults);
    connect(FClass, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            classChanged();
    });
    connect(FQuery, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            queryChanged();
    });

    auto *execute = new QPushButton(QStringLiteral("&Execute"), this);
    execute->setObjectName(QStringLiteral("btnExecute"));
    execute->setDefault(true);
    auto *clear = new QPushButton(QStringLiteral("&Clear"), this);
    clear->setObjectName(QStringLiteral("Button1"));
    auto *close = new QPushButton(QStringLiteral("Clo&se"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(execute, &QPushButton::clicked, this, &TQueryViewForm::btnExecuteClick);
    connect(clear, &QPushButton::clicked, this, &TQueryViewForm::Clear);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *classLabel = new QLabel(QStringLiteral("Query &class:"), this);
    classLabel->setBuddy(FClass);
    auto *queryLabel = new QLabel(QStringLiteral("Query &name:"), this);
    queryLabel->setBuddy(FQuery);
    auto *fieldsLabel = new QLabel(QStringLiteral("&Fields for displaying:"), this);
    fieldsLabel->setBuddy(FFields);
    auto *top = new QGridLayout;
    top->addWidget(classLabel, 0, 0);
    top->addWidget(FClass, 1, 0);
    top->addWidget(queryLabel, 2, 0);
    top->addWidget(FQuery, 3, 0);
    top->addWidget(FParametersLabel, 4, 0);
    top->addWidget(FParameters, 5, 0);
    top->setRowStretch(6, 1);
    top->addWidget(fieldsLabel, 0, 1);
    top->addWidget(FFields, 1, 1, 6, 1);
    top->setColumnStretch(0, 1);
    top->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(execute);
    buttons->addWidget(clear);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(resultsBox, 1);
    layout->addLayout(buttons);
    Clear();
}

void TQueryViewForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TQueryViewForm::FormShow()
{
    Clear();
    FFilling = true;
    FClass->clear();
    QStringList names = FLookup.ClassNames();
    names.sort();
    FClass->addItems(names);
    FClass->setCurrentIndex(-1);
    FFilling = false;
}

void TQueryViewForm::clearResults()
{
    FResults->setUpdatesEnabled(false);
    FResults->clear();
    FResults->setColumnCount(0);
    FResults->setUpdatesEnabled(true);
}

void TQueryViewForm::Clear()
{
    FFilling = true;
    FParametersLabel->setText(queryviewform_p::parametersCaption());
    FClass->setCurrentIndex(-1);
    FQuery->clear();
    FFields->clear();
    FFilling = false;
    clearResults();
    FQuery->setEnabled(false);
    FFields->setEnabled(false);
}

void TQueryViewForm::SetQueryClass(const QString &className)
{
    FClass->setCurrentIndex(FClass->findText(className, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TQueryViewForm::SetQueryName(const QString &queryName)
{
    FQuery->setCurrentIndex(FQuery->findText(queryName, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TQueryViewForm::classChanged()
{
    FFields->clear();
    FParametersLabel->setText(queryviewform_p::parametersCaption());
    FParameters->clear();
    clearResults();
    FFilling = true;
    FQuery->clear();
    FFilling = false;
    if (FClass->currentIndex() < 0)
        return;
    FQuery->setEnabled(true);
    FFilling = true;
    for (const TCacheQuery *query : FLookup.ListClassQueries(FClass->currentText(), true))
        FQuery->addItem(query->Name);
    FQuery->setCurrentIndex(-1);
    FFilling = false;
}

void TQueryViewForm::queryChanged()
{
    clearResults();
    FFields->clear();
    FParameters->clear();
    if (FQuery->currentIndex() < 0)
        return;
    FFields->setEnabled(true);
    const QString className = FClass->currentText();
    const QString queryName = FQuery->currentText();
    QStringList entries;
    if (queryName == QLatin1String("Extent")) {
        for (const TCacheParameter *parameter : FLookup.ListClassParameters(className, true)) {
            if (parameter->Name == QLatin1String("EXTENTQUERYSPEC"))
                entries = SplitCommaText(parameter->Default);
        }
        entries << QStringLiteral("ID");
        FParametersLabel->setText(queryviewform_p::parametersCaption());
    } else {
        const TCacheQuery *found = nullptr;
        for (const TCacheQuery *query : FLookup.ListClassQueries(className, true)) {
            if (query->Name == queryName)
                found = query;
        }
        if (found) {
            FParametersLabel->setText(queryviewform_p::parametersCaption() + QStringLiteral(" (%1)").arg(found->FormalSpec));
            for (const QString &entry : found->Parameters) {
                if (entry.section(QLatin1Char('='), 0, 0) != QLatin1String("ROWSPEC"))
                    continue;
                for (const QString &item : SplitCommaText(entry.section(QLatin1Char('='), 1))) {
                    const QStringList pieces = item.split(QLatin1Char(':'));
                    entries << (pieces.size() > 2 ? QStringLiteral("%1 (%2)").arg(pieces.at(0), pieces.at(2))
                                                  : pieces.at(0));
                }
            }
        }
    }
    for (const QString &entry : entries) {
        auto *item = new QListWidgetItem(entry, FFields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

QStringList TQueryViewForm::FieldEntries() const
{
    QStringList entries;
    for (int i = 0; i < FFields->count(); ++i)
        entries << FFields->item(i)->text();
    return entries;
}

void TQueryViewForm::CheckField(const QString &entry, bool checked)
{
    for (int i = 0; i < FFields->count(); ++i) {
        if (FFields->item(i)->text() == entry)
            FFields->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TQueryViewForm::btnExecuteClick()
{
    QStringList checked;
    for (int i = 0; i < FFields->count(); ++i) {
        if (FFields->item(i)->checkState() == Qt::Checked)
            checked << FFields->item(i)->text();
    }
    if (FClass->currentText().isEmpty())
        throw EDravexUserError(QStringLiteral("Query class must be specified!"));
    if (FQuery->currentText().isEmpty())
        throw EDravexUserError(QStringLiteral("Query name must be specified!"));
    if (checked.isEmpty())
        throw EDravexUserError(QStringLiteral("Fields for displaying must be selected!"));

    FResults->setUpdatesEnabled(false);
    struct EndUpdate {
        QTreeWidget *list;
        ~EndUpdate() { list->setUpdatesEnabled(true); }
    } endUpdate{FResults};
    FResults->clear();
    FResults->setColumnCount(int(checked.size()));
    FResults->setHeaderLabels(checked);
    if (!FConnection)
        return;
    const TClassQueryRows rows = RunClassQueryRows(*FConnection, FClass->currentText(), FQuery->currentText(),
                                                   ParseQueryArguments(FParameters->text()));
    QList<int> columns;
    for (const QString &entry : checked) {
        const QString name = queryviewform_p::fieldNameOf(entry);
        const int column = rows.ColumnOf(name);
        if (column < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        columns << column;
    }
    for (const QStringList &row : rows.Rows) {
        QStringList cells;
        for (int column : columns)
            cells << row.value(column);
        new QTreeWidgetItem(FResults, cells);
    }
}
