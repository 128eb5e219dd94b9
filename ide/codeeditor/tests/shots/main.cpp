// Not a test: takes the picture of a method editor with its completion list open beside a
// routine editor showing a parameter hint (run by hand under a virtual screen).

#include "ide/codeeditor/codeeditor.h"
#include "ide/codeeditor/findreplace.h"
#include "ide/codeeditor/paramhint.h"
#include "ide/codeeditor/tests/fakeprovider.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("code-completion.png");
    // With a second argument, the pictures of the Find and Replace dialogs instead.
    if (argc > 2) {
        TFindForm find;
        TReplaceForm replace;
        for (QDialog *dialog : {static_cast<QDialog *>(&find), static_cast<QDialog *>(&replace)}) {
            dialog->show();
            QApplication::processEvents();
            dialog->grab().save(QString::fromLocal8Bit(argv[2]) + dialog->windowTitle().replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".png"));
        }
        return 0;
    }
    FakeClassProvider provider;
    AddSampleClasses(provider);
    TCodeInsightServices services;
    services.SetProvider(&provider);
    services.CurrentClass = [] { return QStringLiteral("Sample.Person"); };
    services.MethodFormalSpec = [] { return QStringLiteral("device:%String"); };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Code editor"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Method Sample.Person.Report")));
    auto *method = new TCodeEditor;
    method->SetServices(&services);
    method->SetLanguage(TCodeEditor::lgObjectScript);
    method->SetRole(TEditorRole::MethodEditor);
    method->SetLines({QStringLiteral(" ; print the person and where he lives"),
                      QStringLiteral(" set p=##class(Sample.Person).%OpenId(1)"),
                      QStringLiteral(" write p.Name,\", \",..Home.City,!"),
                      QStringLiteral(" do p.")});
    layout->addWidget(method);
    layout->addWidget(new QLabel(QStringLiteral("Routine Report.MAC")));
    auto *routine = new TCodeEditor;
    routine->SetServices(&services);
    routine->SetLanguage(TCodeEditor::lgObjectScript);
    routine->SetLines({QStringLiteral("Report(name,city,copies) ; a report line"), QStringLiteral(" quit"),
                       QStringLiteral("Main"), QStringLiteral(" new x"),
                       QStringLiteral(" set x=$piece(\"a,b\",\",\",2)"), QStringLiteral(" do Report(x,")});
    layout->addWidget(routine);
    window.resize(760, 560);
    window.move(20, 20);
    window.show();

    QTimer::singleShot(400, [&] {
        routine->setFocus();
        routine->SetCaretLineColumn(5, 13);
        routine->ShowParamHint();
        method->SetCaretLineColumn(3, 6);
        method->ExecuteCompletion();
    });
    QTimer::singleShot(1200, [&] {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPixmap shot = screen->grabWindow(0, 10, 10, 800, 620);
        shot.save(out);
        app.quit();
    });
    return app.exec();
}
