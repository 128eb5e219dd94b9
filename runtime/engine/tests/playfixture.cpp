#include "playfixture.h"

#include "core/tests/server/fixture.h"
#include "runtime/engine/startup.h"

#include "core/servertext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>

namespace playtest {

namespace {

QByteArray quoted(const QByteArray &text)
{
    QByteArray out = text;
    out.replace('"', QByteArrayLiteral("\"\""));
    return '"' + out + '"';
}

} // namespace

void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void waitMs(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void PlayTest::SetUp()
{
    static const bool registered = [] {
        registerEngineWrappers();
        return true;
    }();
    (void)registered;
    ResetApplicationRun();
    auto silent = std::make_unique<SilentUserPrompts>();
    prompts = silent.get();
    scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(silent));
    ts::TestServerOptions options;
    options.sample = true;
    server = std::make_unique<ts::TestServer>(options);
    const std::uint16_t port = server->start();
    dm = std::make_unique<TDM>();
    servertest::openLocal(*dm->MCC(), port, 5000);
    ASSERT_TRUE(dm->MCC()->Active());
}

void PlayTest::TearDown()
{
    FreeAllForms();
    dm.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server->stop();
    ResetApplicationRun();
}

void PlayTest::defineFormClass(const QByteArray &name, const QList<QByteArray> &properties,
                               const QList<MethodText> &methods)
{
    const QByteArray root = QByteArrayLiteral("^KRVClassDef(") + quoted(name);
    mcc().SetLocal(root + ')', QByteArrayLiteral("1"));
    mcc().SetLocal(root + QByteArrayLiteral(",\"Super\")"), QByteArrayLiteral("%TMForm"));
    for (int i = 0; i < properties.size(); ++i)
        mcc().SetLocal(root + QByteArrayLiteral(",\"Properties\",") + QByteArray::number(i + 1) + ')', properties.at(i));
    for (int i = 0; i < methods.size(); ++i) {
        const MethodText &m = methods.at(i);
        const QByteArray node = root + QByteArrayLiteral(",\"Methods\",") + QByteArray::number(i + 1);
        mcc().SetLocal(node + ')', m.name);
        if (!m.formalSpec.isEmpty())
            mcc().SetLocal(node + QByteArrayLiteral(",\"FormalSpec\")"), m.formalSpec);
        for (int l = 0; l < m.lines.size(); ++l)
            mcc().SetLocal(node + QByteArrayLiteral(",\"Implementation\",") + QByteArray::number(l + 1) + ')',
                           m.lines.at(l));
    }
}

TMForm *PlayTest::formOf(const QByteArray &objectExpression)
{
    return dynamic_cast<TMForm *>(HandleRegistry::find(eval(objectExpression + QByteArrayLiteral(".Address")).toInt()));
}

void PlayTest::runDemo(const QString &commandText)
{
    TProjectStart start;
    ReadProjectStart(mcc(), QStringLiteral("Demo"), &start);
    dm->SetProjectName(start.Name);
    dm->SetMainFormClass(start.MainFormClass);
    dm->AutoList() = start.AutoList;
    RunProjectSteps(*dm, start, commandText, false);
}

QStringList PlayTest::promptTexts() const
{
    QStringList texts;
    for (const PromptRecord &r : prompts->records())
        texts << r.text;
    return texts;
}

} // namespace playtest
