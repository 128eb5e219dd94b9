#pragma once
// The bench for running forms against the in-process test server with the sample namespace (the
// demo project and its form classes) and the server's own run-time classes: a TDM connected to
// it, every wrapper class registered, prompts recorded instead of shown.
//
// Test form classes are written into the server's class dictionary as ObjectScript, like the
// sample fixtures, and run by the server's interpreter.

#include "runtime/engine/application.h"
#include "runtime/engine/dm.h"
#include "runtime/engine/forms.h"
#include "runtime/engine/projectsteps.h"

#include "core/prompts.h"
#include "testserver/system/testserver.h"

#include <QPushButton>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace playtest {

// A left click as the user makes it: press and release through the application's event delivery.
void click(QWidget *widget);
// Processes events for that long.
void waitMs(int ms);

struct MethodText {
    QByteArray name;
    QByteArray formalSpec;
    QList<QByteArray> lines;
};

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Defines a form class (superclass %TMForm) in the server's dictionary.
    void defineFormClass(const QByteArray &name, const QList<QByteArray> &properties,
                         const QList<MethodText> &methods);
    TMConnect &mcc() { return *dm->MCC(); }
    QByteArray eval(const QByteArray &expression) { return mcc().Eval(expression); }
    void execute(const QByteArray &command) { mcc().Execute(command); }

    // The widget of a server object's property ("DemoMain.ButtonJoin"), through its Address.
    template <typename W>
    W *widgetOf(const QByteArray &objectExpression)
    {
        TMComponent *wrapper = HandleRegistry::find(eval(objectExpression + QByteArrayLiteral(".Address")).toInt());
        return wrapper ? qobject_cast<W *>(wrapper->WrappedObject()) : nullptr;
    }
    // The form wrapper a server form object stands for.
    TMForm *formOf(const QByteArray &objectExpression);
    // Reads the demo project's header and runs it without the message loop.
    void runDemo(const QString &commandText = QString());

    QStringList promptTexts() const;

    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TDM> dm;
    SilentUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
};

} // namespace playtest
