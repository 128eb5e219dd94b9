#include "ide/sources/codetemplates.h"

#include "ide/sources/codeeditor.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>

namespace codetemplates_p {
namespace {

const char *const kLanguageElements[] = {"COS", "Basic", "CSP"};

QString lf(const QString &text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// The trimmed text of the first child elements Name, Description and Code of a <Template>.
TCodeInsight readTemplate(QXmlStreamReader &xml)
{
    TCodeInsight t;
    bool name = false;
    bool description = false;
    bool code = false;
    while (xml.readNextStartElement()) {
        const QStringView element = xml.name();
        if (element == QLatin1String("Name") && !name) {
            t.Name = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            name = true;
        } else if (element == QLatin1String("Description") && !description) {
            t.Description = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            description = true;
        } else if (element == QLatin1String("Code") && !code) {
            t.Code = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            code = true;
        } else {
            xml.skipCurrentElement();
        }
    }
    return t;
}

} // namespace
} // namespace codetemplates_p

QString TCodeInsightAdaptor::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

TCodeInsightAdaptor::TCodeInsightAdaptor(const QString &fileName) : FFileName(fileName) {}

bool TCodeInsightAdaptor::Load(QString *error)
{
    QFile file(FFileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(FFileName, file.errorString());
        return false;
    }
    return LoadFrom(file, error);
}

bool TCodeInsightAdaptor::LoadFrom(QIODevice &device, QString *error)
{
    QXmlStreamReader xml(&device);
    TCodeInsightList read[3];
    if (xml.readNextStartElement() && xml.name() == QLatin1String("Templates")) {
        while (xml.readNextStartElement()) {
            int language = -1;
            for (int i = 0; i < 3; ++i) {
                if (xml.name() == QLatin1String(codetemplates_p::kLanguageElements[i]))
                    language = i;
            }
            if (language < 0) {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Template"))
                    read[language].append(codetemplates_p::readTemplate(xml));
                else
                    xml.skipCurrentElement();
            }
        }
    } else if (!xml.hasError()) {
        return true; // another root: not a template file
    }
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("The code templates file \"%1\" is damaged (line %2): %3")
                         .arg(FFileName)
                         .arg(xml.lineNumber())
                         .arg(xml.errorString());
        return false;
    }
    for (int i = 0; i < 3; ++i)
        FLists[i] += read[i];
    return true;
}

bool TCodeInsightAdaptor::Save(QString *error)
{
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(FFileName, file.errorString());
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeCharacters(QStringLiteral("\n"));
    xml.writeStartElement(QStringLiteral("Templates"));
    xml.writeCharacters(QStringLiteral("\n"));
    for (int i = 0; i < 3; ++i) {
        xml.writeStartElement(QString::fromLatin1(codetemplates_p::kLanguageElements[i]));
        for (const TCodeInsight &t : std::as_const(FLists[i])) {
            xml.writeCharacters(QStringLiteral("\n"));
            xml.writeStartElement(QStringLiteral("Template"));
            xml.writeCharacters(QStringLiteral("\n"));
            xml.writeTextElement(QStringLiteral("Name"), codetemplates_p::lf(t.Name));
            xml.writeCharacters(QStringLiteral("\n"));
            xml.writeTextElement(QStringLiteral("Description"), codetemplates_p::lf(t.Description));
            xml.writeCharacters(QStringLiteral("\n"));
            xml.writeTextElement(QStringLiteral("Code"), QStringLiteral("\n") + codetemplates_p::lf(t.Code));
            xml.writeCharacters(QStringLiteral("\n"));
            xml.writeEndElement();
            xml.writeCharacters(QStringLiteral("\n"));
        }
        xml.writeEndElement();
        xml.writeCharacters(QStringLiteral("\n"));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(FFileName, file.errorString());
        return false;
    }
    // The merged templates are safe now: the legacy file has served its turn.
    if (!FPendingLegacy.isEmpty()) {
        QFile::remove(FPendingLegacy);
        FPendingLegacy.clear();
    }
    return true;
}

TCodeInsightList TCodeInsightAdaptor::ReadLegacyFile(const QString &fileName)
{
    TCodeInsightList records;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    return ParseLegacyData(file.readAll());
}

TCodeInsightList TCodeInsightAdaptor::ParseLegacyData(const QByteArray &data)
{
    TCodeInsightList records;
    qsizetype pos = 0;
    auto readString = [&](QString &out) {
        if (data.size() - pos < 4)
            return false;
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + pos);
        if (length > quint32(data.size() - pos - 4))
            return false;
        out = QString::fromLatin1(data.mid(pos + 4, qsizetype(length)));
        pos += 4 + qsizetype(length);
        return true;
    };
    while (pos < data.size()) {
        TCodeInsight t;
        if (!readString(t.Name) || !readString(t.Description) || !readString(t.Code))
            break;
        records.append(t);
    }
    return records;
}

bool TCodeInsightAdaptor::MergeLegacyFile(const QString &legacyFileName)
{
    if (!QFileInfo::exists(legacyFileName))
        return false;
    for (const TCodeInsight &t : ReadLegacyFile(legacyFileName)) {
        if (!FindTemplate(lnObjectScript, t.Name))
            FLists[lnObjectScript].append(t);
    }
    FPendingLegacy = legacyFileName;
    return true;
}

TCodeInsight &TCodeInsightAdaptor::AddTemplate(TLanguage language, const QString &name, const QString &description,
                                                const QString &code)
{
    TCodeInsightList &list = ListOfLanguage(language);
    list.append({name, description, code.trimmed()});
    return list.last();
}

const TCodeInsight *TCodeInsightAdaptor::FindTemplate(int language, const QString &name) const
{
    for (const TCodeInsight &t : ListOfLanguage(language)) {
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

void TCodeInsightAdaptor::FindTemplateCode(int language, const QString &name, QString &code) const
{
    if (const TCodeInsight *t = FindTemplate(language, name))
        code = t->Code;
}

TCodeInsightList &TCodeInsightAdaptor::ListOfLanguage(int language)
{
    return FLists[language == lnBasic ? lnBasic : language == lnCSP ? lnCSP : lnObjectScript];
}

const TCodeInsightList &TCodeInsightAdaptor::ListOfLanguage(int language) const
{
    return FLists[language == lnBasic ? lnBasic : language == lnCSP ? lnCSP : lnObjectScript];
}

// ---- The dialog -----------------------------------------------------------------------------------------

TCodeTemplateForm::TCodeTemplateForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CodeTemplateForm"));
    setWindowTitle(QStringLiteral("Code Template"));
    auto *group = new QGroupBox(QStringLiteral("Template"));
    auto *form = new QFormLayout(group);
    edtName = new QLineEdit();
    edtName->setObjectName(QStringLiteral("edtName"));
    edtDescription = new QLineEdit();
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    mweCode = new TCodeEditor();
    mweCode->setObjectName(QStringLiteral("mweCode"));
    mweCode->setMinimumSize(420, 180);
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Description:"), edtDescription);
    form->addRow(QStringLiteral("Template:"), mweCode);
    auto *buttons = new QDialogButtonBox();
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edtName, &QLineEdit::textChanged, this, [this] { UpdateOkState(); });
    connect(mweCode, &QsciScintilla::textChanged, this, [this] { UpdateOkState(); });
    mweCode->installEventFilter(this);
    setTabOrder(edtName, edtDescription);
    setTabOrder(edtDescription, mweCode);
    setTabOrder(mweCode, btnOK);
    setTabOrder(btnOK, btnCancel);
    btnOK->setDefault(true);
    UpdateOkState();
}

void TCodeTemplateForm::UpdateOkState()
{
    btnOK->setEnabled(!edtName->text().trimmed().isEmpty() && !mweCode->text().trimmed().isEmpty());
}

void TCodeTemplateForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    UpdateOkState();
    edtName->setFocus();
}

bool TCodeTemplateForm::eventFilter(QObject *watched, QEvent *event)
{
    // In the code Enter starts a new line; elsewhere it presses OK.
    if (watched == mweCode) {
        if (event->type() == QEvent::FocusIn)
            btnOK->setDefault(false);
        else if (event->type() == QEvent::FocusOut)
            btnOK->setDefault(true);
    }
    return QDialog::eventFilter(watched, event);
}
