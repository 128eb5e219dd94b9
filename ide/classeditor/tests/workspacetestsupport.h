#pragma once
// The class workspace as krvdev runs it: a data module connected to an in-process test server,
// the main window with the services wired as the start-up wires them, scripted prompts, classes
// stored on the server through the class model, and a hook routine whose answers a test scripts
// in a global.

#include "ide/shell/mainform.h"
#include "ide/shell/services.h"
#include "ide/shell/tests/shelltestsupport.h"

#include "core/mconnect.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/lifecycle/objectlifecycle.h"
#include "testserver/protocol/protocolserver.h"
#include "testserver/protocol/transcript.h"

#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeWidget>

// Readable failures: texts print as texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace workspacetest {

// Runs the step on the next modal dialog the code under test opens (the step closes it).
inline void onNextModal(std::function<void(QDialog *)> step)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(dialog);
        }
    });
    timer->start();
}

// Types the text into the widget key by key, as a user does.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

inline void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

inline QStringList rootTexts(const QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts.append(tree->topLevelItem(i)->text(0));
    return texts;
}

inline QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; node && i < node->childCount(); ++i)
        texts.append(node->child(i)->text(0));
    return texts;
}

using shelltest::S;
using shelltest::waitUntil;

// Every hook label answers from ^HookScript(event) = "mode~result~message" (nothing set: mode and
// message unchanged, result 0) and logs "event:object:kind" in ^HookLog.
inline QStringList hookRoutineLines()
{
    QStringList lines;
    for (const char *label : {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"}) {
        lines << QStringLiteral("%1(UserName,ObjectName,ObjectType,&OpenMode,&Message) q $$Answer(\"%1\",ObjectName,ObjectType,.OpenMode,.Message)")
                     .arg(QString::fromLatin1(label));
    }
    lines << S("Answer(event,name,type,mode,message) s ^HookLog($i(^HookLog))=event_\":\"_name_\":\"_type")
          << S(" s a=$g(^HookScript(event)) q:a=\"\" 0")
          << S(" s mode=$p(a,\"~\",1),message=$p(a,\"~\",3)")
          << S(" q $p(a,\"~\",2)");
    return lines;
}

class WorkspaceTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        connected();
    }
    void TearDown() override
    {
        services.reset();
        form.reset();
        ShellTest::TearDown();
    }
    ts::TestServerOptions serverOptions() override
    {
        ts::TestServerOptions options;
        options.profile = profile;
        return options;
    }

    // The main window as the start-up shows it: the class list is loaded.
    TMainForm &shown()
    {
        form = std::make_unique<TMainForm>(*dm);
        services = std::make_unique<TIdeServices>(*form);
        form->FormShow();
        EXPECT_TRUE(waitUntil([&] { return form->isVisible(); }));
        return *form;
    }
    TClassWorkspace &ws() { return services->Classes(); }
    TObjectLifecycle &lifecycle() { return services->Lifecycle(); }
    TMConnect &conn() { return *dm->CC; }

    // A class stored on the server through the class model.
    TCacheClass &defineClass(const char *name, const char *super, std::initializer_list<const char *> methods = {},
                             std::initializer_list<const char *> properties = {}, bool persistent = false)
    {
        stored.push_back(std::make_unique<TCacheClass>());
        TCacheClass &cls = *stored.back();
        cls.Connection = dm->CC;
        cls.SetClassName(S(name));
        cls.Super = S(super);
        cls.Persistent = persistent;
        for (const char *method : methods)
            cls.AddMethod(S(method))->Implementation = QStringList{S(" q 1")};
        for (const char *property : properties)
            cls.AddProperty(S(property))->Type = S("%String");
        cls.Modified = true;
        cls.SaveClassToServer();
        return cls;
    }

    // The hook routine "OstrelHooks.MAC" with source and object code.
    void installHookRoutine()
    {
        const QStringList lines = hookRoutineLines();
        conn().Execute("k ^rMAC(\"OstrelHooks\") s ^rMAC(\"OstrelHooks\",0,0)=" + QByteArray::number(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            QByteArray line = lines.at(i).toLatin1();
            line.replace("\"", "\"\"");
            conn().Execute("s ^rMAC(\"OstrelHooks\",0," + QByteArray::number(i + 1) + ")=\"" + line + "\"");
        }
        conn().Execute("s ^rOBJ(\"OstrelHooks\")=$h");
    }
    // "mode~result~message" for one event ("" removes the answer).
    void scriptHook(const char *event, const char *answer)
    {
        if (*answer)
            conn().Execute(QByteArrayLiteral("s ^HookScript(\"") + event + "\")=\"" + answer + "\"");
        else
            conn().Execute(QByteArrayLiteral("k ^HookScript(\"") + event + "\")");
    }
    QStringList hookLog()
    {
        QStringList calls;
        const int count = conn().Eval("+$g(^HookLog)").toInt();
        for (int i = 1; i <= count; ++i)
            calls << QString::fromLatin1(conn().Eval("^HookLog(" + QByteArray::number(i) + ")"));
        return calls;
    }
    void clearHookLog() { conn().Execute("k ^HookLog"); }

    // Another job of the same server (another developer).
    std::unique_ptr<TMConnect> otherJob()
    {
        auto other = std::make_unique<TMConnect>();
        other->SetServerAddress(S("127.0.0.1"));
        other->SetServerPort(port);
        other->SetNameSpace(S("USER"));
        other->setTimeOutMs(20000);
        other->SetActive(true);
        return other;
    }
    static bool lockClass(TMConnect &job, const char *name)
    {
        job.Execute(QByteArrayLiteral("Lock +^oddDEF(\"") + name + "\"):0 s got=$T");
        return job.Eval("got") == "1";
    }

    // The requests the development environment's connection sent since the transcript was cleared.
    ts::Transcript &transcript() { return server->protocol().transcript(); }
    std::vector<QByteArray> sent() { return transcript().received(dm->CC->Job().toInt()); }
    int countSent(const QByteArray &fragment)
    {
        int n = 0;
        for (const QByteArray &message : sent())
            n += message.contains(fragment) ? 1 : 0;
        return n;
    }

    TClassTreeNode *classNode(const char *name) { return ws().ClassTree->ClassNode(S(name)); }
    // The messages the prompts showed, oldest first.
    QStringList promptTexts() const
    {
        QStringList texts;
        for (const PromptRecord &record : prompts->records())
            texts << record.text;
        return texts;
    }

    ts::VersionProfile profile = ts::VersionProfile::V50;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TIdeServices> services;
    std::vector<std::unique_ptr<TCacheClass>> stored;
};

} // namespace workspacetest
