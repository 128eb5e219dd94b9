// The plain code editor the pages get until the environment puts its own in: a QScintilla
// editor with a fixed-pitch font, line numbers and no highlighting.

#include "ide/workbench/workbench.h"

// The editor's headers use the plain Qt keywords, which this tree switches off.
#ifdef QT_NO_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#define KORVEL_CODEEDITORFACTORY_KEYWORDS
#endif
#include <Qsci/qsciscintilla.h>
#ifdef KORVEL_CODEEDITORFACTORY_KEYWORDS
#undef signals
#undef slots
#undef KORVEL_CODEEDITORFACTORY_KEYWORDS
#endif

#include <QFontDatabase>

namespace codeeditorfactory_p {
namespace {

class TPlainCodeEditors : public ICodeEditorFactory {
public:
    QWidget *CreateCodeEditor(const QString &, QWidget *parent) override
    {
        auto *editor = new QsciScintilla(parent);
        const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        editor->setFont(font);
        editor->setMarginsFont(font);
        editor->setMarginType(0, QsciScintilla::NumberMargin);
        editor->setMarginWidth(0, QStringLiteral("00000"));
        editor->setUtf8(true);
        editor->setEolMode(QsciScintilla::EolUnix);
        return editor;
    }
    QString Text(QWidget *editor) const override
    {
        auto *sci = qobject_cast<QsciScintilla *>(editor);
        return sci ? sci->text() : QString();
    }
    void SetText(QWidget *editor, const QString &text) override
    {
        if (auto *sci = qobject_cast<QsciScintilla *>(editor)) {
            sci->setText(text);
            sci->setModified(false);
        }
    }
    void SetReadOnly(QWidget *editor, bool readOnly) override
    {
        if (auto *sci = qobject_cast<QsciScintilla *>(editor))
            sci->setReadOnly(readOnly);
    }
    void OnTextChanged(QWidget *editor, std::function<void()> handler) override
    {
        if (auto *sci = qobject_cast<QsciScintilla *>(editor))
            QObject::connect(sci, &QsciScintilla::textChanged, sci, std::move(handler));
    }
};

} // namespace
} // namespace codeeditorfactory_p

ICodeEditorFactory &DefaultCodeEditorFactory()
{
    static codeeditorfactory_p::TPlainCodeEditors factory;
    return factory;
}
