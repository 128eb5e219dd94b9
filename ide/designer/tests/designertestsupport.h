#pragma once
// What the form designer's tests share: a host over an offline form class, a designer shown on
// the offscreen screen, the mouse on the design surface, and the design text's blocks.

#include "ide/designer/formdesigner.h"
#include "ide/designer/tests/designertesting.h"

#include "core/prompts.h"
#include "platform/designer/formtext.h"

#include <QApplication>
#include <QBuffer>
#include <QScrollArea>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace designersupport {

// The mouse and the keys as the application delivers them to a widget.
inline void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods,
                  Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove       ? Qt::MouseButtons(Qt::LeftButton)
                                                                    : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  mods);
    QApplication::sendEvent(w, &e);
}

inline void key(QWidget *w, int keyCode, Qt::KeyboardModifiers mods = {})
{
    QKeyEvent press(QEvent::KeyPress, keyCode, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, keyCode, mods);
    QApplication::sendEvent(w, &release);
}

// The environment as the designer sees it: the class on the surface, the Design page shown, the
// method whose code was asked for, and server classes for the property help.
class TestHost : public IFormDesignerHost {
public:
    TFormDesigner *designer = nullptr;
    bool pageShown = true;
    QStringList shownCode;                          // "Name line column"
    QHash<QString, TCacheClass *> serverClasses;    // by name
    QStringList opened;                             // OpenServerClass's names, in order
    QString failingClass;                           // OpenServerClass raises for it

    TCacheClass *DesignedClass() override { return designer ? designer->CurrentClass() : nullptr; }
    bool DesignPageShown() const override { return pageShown; }
    void ShowMethodCode(const QString &name, int line, int column) override
    {
        shownCode.append(QStringLiteral("%1 %2 %3").arg(name).arg(line).arg(column));
    }
    TCacheClass *OpenServerClass(const QString &name) override
    {
        opened.append(name);
        if (name == failingClass)
            throw ECacheObjectError::cantLoadClass(name);
        return serverClasses.value(name);
    }
};

// A designer over an offline form class, its design box shown so that the layout runs.
struct DesignerBench {
    TCacheClass cls;
    TestHost host;
    std::unique_ptr<TFormDesigner> d;
    SilentUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scoped;

    explicit DesignerBench(const QString &className = QStringLiteral("Test.Form1"))
    {
        auto silent = std::make_unique<SilentUserPrompts>();
        prompts = silent.get();
        scoped = std::make_unique<ScopedUserPrompts>(std::move(silent));
        designertest::prepareOffline(cls, className);
        d = std::make_unique<TFormDesigner>(host);
        host.designer = d.get();
        d->LoadDesignIntoDesigner(&cls);
        d->DesignBox()->resize(900, 700);
        d->DesignBox()->show();
        QApplication::processEvents();
    }

    TDesignDocument &doc() { return d->Document(); }
    QWidget *overlay() { return d->DesignForm()->Overlay(); }
    QString text() { return QString::fromLatin1(doc().DesignText()); }
    // The design text of one component's block, as the designer writes it (indented as in the form).
    QString block(const QString &name)
    {
        const QStringList lines = text().split(QStringLiteral("\r\n"));
        QStringList out;
        int depth = -1;
        for (const QString &line : lines) {
            const QString trimmed = line.trimmed();
            if (depth < 0) {
                if (trimmed.startsWith(QStringLiteral("object %1:").arg(name)))
                    depth = 0;
                else
                    continue;
            }
            out.append(line);
            if (trimmed.startsWith(QLatin1String("object ")) || trimmed == QLatin1String("item"))
                ++depth;
            else if (trimmed == QLatin1String("end") && --depth == 0)
                break;
        }
        return out.join(QLatin1Char('\n'));
    }
    QStringList promptTexts() const
    {
        QStringList out;
        for (const PromptRecord &r : prompts->records())
            out.append(r.text);
        return out;
    }

    // The mouse on the surface, at client coordinates of the form.
    void press(QPoint at, Qt::KeyboardModifiers mods = {}) { mouse(overlay(), QEvent::MouseButtonPress, at, mods); }
    void release(QPoint at, Qt::KeyboardModifiers mods = {}) { mouse(overlay(), QEvent::MouseButtonRelease, at, mods); }
    void click(QPoint at, Qt::KeyboardModifiers mods = {})
    {
        press(at, mods);
        release(at, mods);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        press(from, mods);
        mouse(overlay(), QEvent::MouseMove, from + (to - from) / 2, mods);
        mouse(overlay(), QEvent::MouseMove, to, mods);
        release(to, mods);
    }
};

} // namespace designersupport
