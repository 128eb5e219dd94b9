/*
 * Supplies a fixture in which a transfer runs without a user. A test seeds the server, calls
 * start, fills the answer fields, runs a command and then reads what was asked and what was
 * stored. The closures set by script link the two sides: they take their replies from the
 * fixture's fields and log the questions into others, and every service given the script shares
 * those fields. Most logs grow until the test clears them, but listRows holds just the latest
 * check list.
 */
#pragma once
// The transfer service as krvdev runs it: the main window with its class workspace and source
// services on an in-process test server, a scratch folder for the files, and every file, folder,
// picker and dialog answered from a script.

#include "ide/classeditor/tests/workspacetestsupport.h"

#include "ide/shell/outputpane.h"
#include "ide/picker/cachedialog.h"
#include "ide/sources/sourceservices.h"
#include "ide/transfer/transferservice.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>

namespace transfertest {

using shelltest::S;

class TransferTest : public workspacetest::WorkspaceTest {
protected:
    // The transfer service was given a plain pointer to the source services, so it goes first. The
    // form must then let go of the source workspace before that is destroyed, and the base class
    // clears up last because the services were built on its form. A test that never called start
    // may have no form.
    void TearDown() override
    {
        transfer.reset();
        if (form)
            form->SetSourceWorkspace(nullptr);
        sources.reset();
        WorkspaceTest::TearDown();
    }

    // The window shown, with the services wired as the start-up wires them; the choices answer
    // from the lists below.
    void start()
    {
        // The window must exist first, since the lines below dereference form.
        shown();
        sources = std::make_unique<TSourceServices>(*form, lifecycle());
        sources->Install();
        transfer = std::make_unique<TTransferService>(*form, ws(), sources.get());
        transfer->Install();
        script(*transfer);
    }

    // The closures keep this, so a service must not use them after the fixture is gone. A test can
    // script a second service as well, which then answers from the same fields.
    void script(TTransferService &service)
    {
        service.Choices.OpenFiles = [this](const QString &, const QString &, const QString &) { return openFiles; };
        service.Choices.SaveFile = [this](const QString &title, const QString &filter, const QString &, const QString &name,
                                          int &filterIndex) {
            saveAsked << title + QLatin1Char('|') + name;
            lastSaveFilter = filter;
            // filterIndex is passed in and out; 0 leaves the choice the service made.
            if (saveFilterIndex > 0)
                filterIndex = saveFilterIndex;
            return saveFile;
        };
        service.Choices.Folder = [this](const QString &text, const QString &) {
            folderAsked << text;
            return folder;
        };
        service.Choices.PickItems = [this](TCustomCacheDialog &picker) {
            pickerCaptions << picker.Caption();
            // The option is set only if the picker carries the export options form and the test
            // chose one; -1 leaves the form's default.
            if (picker.OptionsForm() && pickOption >= 0)
                if (auto *options = qobject_cast<TExportOptionsForm *>(picker.OptionsForm()))
                    options->SetItemIndex(pickOption);
            // An empty pick counts as Cancel unless the test sets pickCancels to false, in which
            // case the picker is accepted with no items.
            if (picked.isEmpty() && pickCancels)
                return false;
            picker.Files() = picked;
            return true;
        };
        service.Choices.ShowModal = [this](QDialog &dialog) -> int {
            if (auto *question = qobject_cast<TOverwriteForm *>(&dialog)) {
                questions << question->lblMessage->text();
                // Each question uses up one answer. When they run out the reply is Cancel, so an
                // unexpected question stops the import instead of overwriting something.
                return answers.isEmpty() ? int(mrCancel) : answers.takeFirst();
            }
            if (auto *list = qobject_cast<TImportCDLForm *>(&dialog)) {
                list->show();
                listRows.clear();
                for (int i = 0; i < list->lvItems->topLevelItemCount(); ++i) {
                    QTreeWidgetItem *row = list->lvItems->topLevelItem(i);
                    // Only the file name of the third column is kept, as the scratch folder
                    // differs from run to run: "Move.Item|Class|a-class.xml".
                    listRows << row->text(0) + QLatin1Char('|') + row->text(1) + QLatin1Char('|')
                                    + QFileInfo(row->text(2)).fileName();
                    if (untick.contains(row->text(0)))
                        row->setCheckState(0, Qt::Unchecked);
                }
                // OK goes through the form's own button handler, so its code runs as for a click;
                // other answers just close the dialog with that result.
                if (listAnswer == mrOk)
                    list->Button3Click();
                else
                    list->done(listAnswer);
                list->hide();
                return list->result();
            }
            if (auto *format = qobject_cast<TExportClassFormatForm *>(&dialog)) {
                format->SetFormat(classFormat);
                return int(mrOk);
            }
            // A dialog of a kind not known here is cancelled.
            return int(mrCancel);
        };
    }

    // Lines come in display order, so the last one is the final line of the list.
    QStringList messages() const
    {
        QStringList lines;
        const QListWidget *list = form->BottomDockPanel->MessagesLB;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    void clearMessages() { form->BottomDockPanel->MessagesLB->clear(); }

    QString path(const QString &name) const { return dir.filePath(name); }
    // The file is closed when it goes out of scope, so the bytes are on disk before the caller
    // uses the returned name.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // A file that can't be opened gives the same empty result as an empty file.
    static QByteArray readFile(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A class's keyword as the server's dictionary holds it.
    QByteArray storedKeyword(const char *className, const char *keyword)
    {
        conn().Execute(QByteArrayLiteral("s def=##class(%Dictionary.ClassDefinition).%OpenId(\"") + className + "\")");
        return conn().Eval(QByteArrayLiteral("$s($isobject(def):def.") + keyword + ",1:\"<none>\")");
    }

    std::unique_ptr<TSourceServices> sources;
    std::unique_ptr<TTransferService> transfer;

    QStringList openFiles;
    QString saveFile;
    int saveFilterIndex = 0;
    QString lastSaveFilter;
    QStringList saveAsked;
    QString folder;
    QStringList folderAsked;
    QStringList picked;
    bool pickCancels = true;
    int pickOption = -1;
    QStringList pickerCaptions;
    QList<int> answers;
    QStringList questions;
    QStringList untick;
    int listAnswer = mrOk;
    QStringList listRows;
    int classFormat = 1;
};

} // namespace transfertest
