#pragma once
// In-process test servers and connections for the project tests, and a comparison of two
// projects field by field.

#include "core/cachelist.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/interchange/project.h"
#include "core/tests/server/fixture.h"
#include "testserver/system/testserver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace projecttest {

#include "core/tests/latin1.h"

// One server with one connected client.
struct ServerClient : servertest::ServerClient {
    using servertest::ServerClient::ServerClient;
    // The stored text of ^KRVProject(subs...), or "<none>".
    QByteArray node(const ts::Subscripts &subs) const
    {
        const auto v = server->store().get(QByteArrayLiteral("KRVProject"), subs);
        return v ? v->text : QByteArrayLiteral("<none>");
    }
};

// A project with something in every field and collection. Names hold quotes, dots and blanks
// so that every server text built from them is exercised.
inline void fillProject(TKorvelProject &p)
{
    p.Title = S("Order \"entry\"");
    p.HelpFile = S("help\\orders.hlp");
    p.Icon = S("app.ico");
    p.Locale = S("enus");
    p.MainForm = S("User.MainForm");
    p.LogoImage = S("logo.v2.png");
    p.LogoTime = 2500;
    p.SingleInstance = true;
    p.PrePostRoutine = S("ORDPP.MAC");
    p.HookRoutine = S("ORDHOOK.MAC");
    p.AutoList << S("User.MainForm=frmMain") << S("User.Other\"Form=frmOther");
    p.AddForm(S("User.MainForm")).Folder = S("Forms");
    p.AddForm(S("User.Other\"Form")).Folder = S("Forms/More \"quoted\"");
    p.AddRoutine(S("ORD\"X.MAC"));
    p.AddRoutine(S("123.INT"));
    p.AddInclude(S("ORDDEF.INC"));
    p.AddGlobal(S("Orders"));
    p.AddCSP(S("/csp/user/orders.csp")).Folder = S("/cspfiles/user/orders.csp");
    QByteArray binary;
    for (int i = 0; i < 40000; ++i)
        binary += char((i * 7) % 256);
    p.AddImage(S("logo.v2.png")).setBytes(binary);
    p.AddImage(S("empty.bmp"));
    p.AddIcon(S("app.ico")).setBytes(QByteArray("\x00\x01\"\"\r\n", 6));
    TStringTableItem &t = p.StringTables.Add();
    t.Locale = S("enus");
    t.Strings << S("1=Hello") << S("2=Say \"yes\"");
}

inline QStringList namesOf(const TProjectCollection<TRoutineItem> &c)
{
    QStringList n;
    for (int i = 0; i < c.Count(); ++i)
        n << c[i].Name;
    n.sort();
    return n;
}

// Every stored field of two projects (collections compared without regard to order, since the
// server hands them back in collation order).
inline void expectSameProject(const TKorvelProject &a, const TKorvelProject &b, bool withStringTables = true)
{
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.HelpFile, b.HelpFile);
    EXPECT_EQ(a.Icon, b.Icon);
    EXPECT_EQ(a.Locale, b.Locale);
    EXPECT_EQ(a.MainForm, b.MainForm);
    EXPECT_EQ(a.LogoImage, b.LogoImage);
    EXPECT_EQ(a.LogoTime, b.LogoTime);
    EXPECT_EQ(a.SingleInstance, b.SingleInstance);
    EXPECT_EQ(a.PrePostRoutine, b.PrePostRoutine);
    EXPECT_EQ(a.HookRoutine, b.HookRoutine);
    QStringList autoA = a.AutoList, autoB = b.AutoList;
    autoA.sort();
    autoB.sort();
    EXPECT_EQ(autoA, autoB);
    ASSERT_EQ(a.Forms.Count(), b.Forms.Count());
    for (int i = 0; i < a.Forms.Count(); ++i) {
        const int j = b.Forms.IndexOf(a.Forms[i].Name);
        ASSERT_GE(j, 0) << a.Forms[i].Name.toStdString();
        EXPECT_EQ(a.Forms[i].Folder, b.Forms[j].Folder);
    }
    EXPECT_EQ(namesOf(a.Routines), namesOf(b.Routines));
    EXPECT_EQ(namesOf(a.Includes), namesOf(b.Includes));
    ASSERT_EQ(a.Globals.Count(), b.Globals.Count());
    for (int i = 0; i < a.Globals.Count(); ++i)
        EXPECT_GE(b.Globals.IndexOf(a.Globals[i].Name), 0);
    ASSERT_EQ(a.CSPPages.Count(), b.CSPPages.Count());
    for (int i = 0; i < a.CSPPages.Count(); ++i) {
        const int j = b.CSPPages.IndexOf(a.CSPPages[i].Name);
        ASSERT_GE(j, 0);
        EXPECT_EQ(a.CSPPages[i].Folder, b.CSPPages[j].Folder);
    }
    for (auto [x, y] : {std::pair{&a.Images, &b.Images}, std::pair{&a.Icons, &b.Icons}}) {
        ASSERT_EQ(x->Count(), y->Count());
        for (int i = 0; i < x->Count(); ++i) {
            const int j = y->IndexOf((*x)[i].Name);
            ASSERT_GE(j, 0) << (*x)[i].Name.toStdString();
            EXPECT_EQ((*x)[i].bytes(), (*y)[j].bytes()) << (*x)[i].Name.toStdString();
        }
    }
    if (!withStringTables)
        return;
    ASSERT_EQ(a.StringTables.Count(), b.StringTables.Count());
    for (int i = 0; i < a.StringTables.Count(); ++i) {
        const int j = b.IndexOfStringTable(a.StringTables[i].Locale);
        ASSERT_GE(j, 0);
        QStringList sa = a.StringTables[i].Strings, sb = b.StringTables[j].Strings;
        sa.sort();
        sb.sort();
        EXPECT_EQ(sa, sb);
    }
}

} // namespace projecttest
