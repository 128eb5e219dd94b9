#pragma once
// Named code templates in three lists, one per editor language (ObjectScript, Basic, CSP), kept
// in the XML file "studio.dci" of the user's configuration folder; the one-time merge of the
// older binary file "krvdev.dci"; and the small dialog that edits one template.
//
// studio.dci: <Templates> with <COS>, <Basic> and <CSP>, each holding <Template> elements of
// <Name>, <Description> and <Code> (CR LF stored as LF, texts read back trimmed).
// krvdev.dci: records of three strings (name, description, code), each a 32-bit little-endian
// byte count and that many Latin-1 bytes.

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;
class QLineEdit;
class QPushButton;
class TCodeEditor;

#include "ide/codeeditor/templateinsert.h"

class TCodeInsightAdaptor {
public:
    enum TLanguage { lnObjectScript = 0, lnBasic = 1, lnCSP = 2 };

    // The folder both files live in by default: the user's configuration folder of the program.
    static QString DefaultFolder();

    explicit TCodeInsightAdaptor(const QString &fileName);

    QString FileName() const { return FFileName; }

    // Appends the file's templates to the lists. True when there is no file or it was read; a
    // malformed file answers false with the reason in error and leaves the lists as they were.
    // A file whose root is not <Templates> is ignored (true).
    bool Load(QString *error = nullptr);
    // The same from an open device (what Load does with the file).
    bool LoadFrom(QIODevice &device, QString *error = nullptr);
    // Writes the three lists, replacing the file (through a temporary file). On success a legacy
    // file merged before is removed. False with error when the file could not be written.
    bool Save(QString *error = nullptr);
    // Merges the legacy file's templates into the ObjectScript list (names compared without
    // regard to case; those already there are skipped). The legacy file is removed by the next
    // successful Save, once the merged templates are safe. False when the file is missing.
    bool MergeLegacyFile(const QString &legacyFileName);
    // Reads a legacy file's records as far as they are whole; a length field that points past
    // the end of the file ends the reading.
    static TCodeInsightList ReadLegacyFile(const QString &fileName);
    static TCodeInsightList ParseLegacyData(const QByteArray &data);

    TCodeInsight &AddTemplate(TLanguage language, const QString &name, const QString &description, const QString &code);
    const TCodeInsight *FindTemplate(int language, const QString &name) const;
    void FindTemplateCode(int language, const QString &name, QString &code) const;
    // 1 the Basic list, 2 the CSP list, anything else the ObjectScript list.
    TCodeInsightList &ListOfLanguage(int language);
    const TCodeInsightList &ListOfLanguage(int language) const;

private:
    QString FFileName;
    TCodeInsightList FLists[3];
    QString FPendingLegacy;
};

// "Code Template": name, description and code of one template; OK only with a name and code.
class TCodeTemplateForm : public QDialog {
    Q_OBJECT
public:
    explicit TCodeTemplateForm(QWidget *parent = nullptr);

    QLineEdit *edtName = nullptr;
    QLineEdit *edtDescription = nullptr;
    TCodeEditor *mweCode = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void UpdateOkState();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
