// Typing in a routine of 10,000 lines with code insight: the time from the key to the open list
// for member completion after a dot and for macros after "$$$", and the requests it costs (each
// read of an include routine, each time-stamp query and each class opened is one round trip to
// the server), beside the same keys typed into the same editor with code insight off.

#include "bench/benchutil.h"
#include "ide/codeeditor/classinsight.h"
#include "ide/codeeditor/codeeditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// run() fills the routine up to this count and then adds the line that sets p, so typing starts in
// 10,001 lines.
constexpr int kLines = 10000;
constexpr int kRounds = 20;

// Only OpenClass counts here. The include callbacks in run() add to the same Requests, so it
// totals class opens, include reads and time-stamp queries, while the lookups below answer at no
// charge.
struct CountingProvider : TClassMemberProvider {
    int Requests = 0;
    bool KnowsClass(const QString &c) override { return c == QLatin1String("Sample.Person"); }
    bool OpenClass(const QString &, QString *) override
    {
        ++Requests;
        return true;
    }
    std::optional<TInsightMember> FindProperty(const QString &, const QString &name) override
    {
        if (name == QLatin1String("Name"))
            return TInsightMember{name, false, QStringLiteral("%String"), QString(), false};
        return std::nullopt;
    }
    // Gives %New the type Sample.Person, the one class KnowsClass accepts, to match the
    // ##class(Sample.Person).%New() that run() assigns to p.
    std::optional<TInsightMember> FindMethod(const QString &, const QString &name) override
    {
        if (name == QLatin1String("%New"))
            return TInsightMember{name, true, QStringLiteral("Sample.Person"), QString(), true};
        return std::nullopt;
    }
    QList<TInsightMember> OwnMembers(const QString &) override
    {
        QList<TInsightMember> list;
        for (int i = 0; i < 60; ++i)
            list.append(TInsightMember{QStringLiteral("Prop%1").arg(i), false, QStringLiteral("%String"), QString(), false});
        return list;
    }
    QList<TInsightMember> InheritedMembers(const QString &) override { return {}; }
    QStringList ClassList() override { return {QStringLiteral("Sample.Person"), QStringLiteral("%SYSTEM.Process")}; }
};

// keyToPopupMs is a median over two samples a round, 40 in all; typingMs covers the whole loop,
// Ctrl+Space and Escape included. includeReads is already part of requests, so the two must not be
// added together.
struct Figures {
    double keyToPopupMs = 0;
    double typingMs = 0;
    int requests = 0;
    int includeReads = 0;
    int popups = 0;
};

Figures run(bool insight)
{
    TCodeInsightServices services;
    CountingProvider provider;
    services.SetProvider(&provider);
    int includeReads = 0;
    // Serves the same 200 macros for whichever include is asked for; every name starts with M, so
    // all of them fit the typed "$$$M".
    services.Includes.ReadLines = [&](const QString &) {
        ++includeReads;
        ++provider.Requests;
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines.append(QStringLiteral("#define Macro%1(a,b) a+b").arg(i));
        return lines;
    };
    // The stamp never changes, so an include never looks modified between rounds, yet each query
    // still counts as a request.
    services.Includes.TimeStamp = [&](const QString &) {
        ++provider.Requests;
        return QStringLiteral("67000,100");
    };
    TInsightSettings settings;
    // Only these two switches differ between the runs. The provider and include callbacks stay
    // connected with insight off, so the printed count shows anything still requested then.
    settings.CodeComplete = insight;
    settings.ParametersHint = insight;
    services.Settings = [&] { return settings; };

    QStringList lines{QStringLiteral("Big ; a large routine"), QStringLiteral("#include Consts"),
                      QStringLiteral("#include Other")};
    for (int i = 3; i < kLines; ++i)
        lines.append(QStringLiteral(" set x(%1)=\"line %1\"").arg(i));
    lines.append(QStringLiteral(" set p=##class(Sample.Person).%New()"));
    TCodeEditor editor;
    editor.SetServices(&services);
    editor.SetLanguage(TCodeEditor::lgObjectScript);
    editor.AutoActivateDelay = 1000000; // the list is asked for with Ctrl+Space, timed from the key
    editor.SetLines(lines);
    editor.resize(800, 600);
    editor.show();
    QApplication::setActiveWindow(&editor);
    editor.setFocus();
    // Lets the pending show and focus events run before the typing timer starts.
    QApplication::processEvents();

    Figures f;
    std::vector<double> popup;
    QElapsedTimer typing;
    typing.start();
    for (int round = 0; round < kRounds; ++round) {
        // Looked up afresh each round, since the Return keys keep lengthening the routine.
        const int last = int(editor.Lines().size()) - 1;
        editor.SetCaretLineColumn(last, int(editor.Lines().at(last).size()));
        QTest::keyClick(&editor, Qt::Key_Return);
        // The leading space matters: in ObjectScript, text in the first column is a label, not a
        // command.
        for (const char *typed : {" w p.", " w $$$M"}) {
            QTest::keyClicks(&editor, QString::fromLatin1(typed));
            // Started after the text is typed, so a sample holds Ctrl+Space alone, up to the
            // return of keyClick; 2,500,000 ns is stored as 2.5 ms. It is stored even when no list
            // opens, which gives the insight-off run its median.
            QElapsedTimer key;
            key.start();
            QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
            popup.push_back(double(key.nsecsElapsed()) / 1e6);
            if (editor.CompletionPopup() && editor.CompletionPopup()->isVisible()) {
                ++f.popups;
                // Closes the list before the Return below, which an open list could take as a
                // choice.
                QTest::keyClick(&editor, Qt::Key_Escape);
            }
            QTest::keyClick(&editor, Qt::Key_Return);
        }
    }
    f.typingMs = double(typing.nsecsElapsed()) / 1e6;
    f.keyToPopupMs = median(popup);
    f.requests = provider.Requests;
    f.includeReads = includeReads;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const Figures off = run(false);
    const Figures on = run(true);
    std::printf("routine of %d lines, %d rounds of \"w p.\" and \"w $$$M\" with Ctrl+Space\n", kLines, kRounds);
    std::printf("insight off: key to (no) list median %.3f ms, typing %.1f ms, requests %d\n", off.keyToPopupMs,
                off.typingMs, off.requests);
    std::printf("insight on:  key to list median %.3f ms, typing %.1f ms, lists %d, requests %d "
                "(include reads %d for 2 includes)\n",
                on.keyToPopupMs, on.typingMs, on.popups, on.requests, on.includeReads);
    // A zero denominator prints 0.00 instead of dividing; 3 ms against 1.5 ms prints 2.00.
    std::printf("ratio key to list on/off: %.2f; typing on/off: %.2f\n",
                off.keyToPopupMs > 0 ? on.keyToPopupMs / off.keyToPopupMs : 0.0,
                off.typingMs > 0 ? on.typingMs / off.typingMs : 0.0);
    return 0;
}
