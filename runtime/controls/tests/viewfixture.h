#pragma once
// The bench of the list, tree and other control tests that talk to the server: the data module on
// the in-process test server (enginefixture.h), a form-like window for the controls, wrappers made
// by the server's create command, and counts of the requests the client sent.

#include "runtime/engine/tests/enginefixture.h"

#include "runtime/controls/mcontrol.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/handles.h"

#include "core/cachelist.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace viewtest {

using enginetest::lb;

// A window for the tests' controls, written the way every control wrapper is.
class TMTestWindow : public TMWinControl {
    KORVEL_WRAPPER(TMTestWindow, TMWinControl)
public:
    explicit TMTestWindow(QObject *owner) : TMWinControl(owner) { SetControl(new QWidget(), owner); }
};

class ViewTest : public enginetest::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A wrapper the server creates by class name on the test window; its handle is filed in
    // ^KRVT(name) for the server's routines.
    template <typename W>
    W *create(const char *serverClass, const char *name)
    {
        const QByteArray answer = serverCallback(lb({"no", serverClass, window->Handle(), QByteArray::number(++orefs)}));
        auto *wrapper = dynamic_cast<W *>(HandleRegistry::find(answer.toInt()));
        if (wrapper)
            dm->MCC()->Execute("s ^KRVT(\"" + QByteArray(name) + "\")=" + answer);
        return wrapper;
    }
    // Binds the wrapper's event to the routine label (the routine-based event entry runs it).
    void bind(const TMComponent &wrapper, const char *event, const char *label)
    {
        serverCallback(lb({"se", wrapper.Handle(), event, "1", label}));
    }
    QByteArray call(TMComponent &wrapper, const char *method, const QByteArray &args = QByteArray())
    {
        return wrapper.CallMethod(QString::fromLatin1(method), args);
    }
    // A property as the server reads it.
    QByteArray get(const TMComponent &wrapper, const char *property)
    {
        return serverCallback(lb({"gp", wrapper.Handle(), property}));
    }
    // Messages sent since the last call that contain the text.
    int countSent(const std::vector<QByteArray> &sent, const char *text) const
    {
        return int(std::count_if(sent.begin(), sent.end(), [text](const QByteArray &m) { return m.contains(text); }));
    }
    void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TMTestWindow> window;
    int orefs = 100;
};

} // namespace viewtest
