// The class pages' code editors: ours, with the highlighting their language asks for, and code
// insight from the moment it exists, including editors made before it did.

#include "ide/shell/codeinsight.h"

#include "ide/codeeditor/codeeditor.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

TEST(CodeEditorFactoryTest, EditorsFollowTheirLanguageAndGetCodeInsightWhenItArrives)
{
    TCodeEditorFactory factory;
    QWidget host;
    auto *method = qobject_cast<TCodeEditor *>(factory.CreateCodeEditor(QStringLiteral("cache"), &host));
    auto *sql = qobject_cast<TCodeEditor *>(factory.CreateCodeEditor(QStringLiteral("SQL"), &host));
    auto *gone = factory.CreateCodeEditor(QStringLiteral("basic"), &host);
    ASSERT_NE(method, nullptr);
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(method->Language(), TCodeEditor::lgObjectScript);
    EXPECT_EQ(method->Role(), TEditorRole::MethodEditor);
    EXPECT_EQ(sql->Language(), TCodeEditor::lgSql);
    EXPECT_EQ(sql->Role(), TEditorRole::SqlEditor);
    factory.SetLanguage(method, QStringLiteral("basic"));
    EXPECT_EQ(method->Language(), TCodeEditor::lgBasic);

    // The text goes in and out unchanged and a user's change is heard.
    factory.SetText(method, QStringLiteral(" s x=1\n q x"));
    EXPECT_EQ(factory.Text(method), QStringLiteral(" s x=1\n q x"));
    int changes = 0;
    factory.OnTextChanged(method, [&changes] { ++changes; });
    method->insert(QStringLiteral("a"));
    EXPECT_GT(changes, 0);

    delete gone; // an editor closed before code insight came is simply skipped
    auto services = std::make_unique<TCodeInsightServices>();
    factory.SetServices(services.get());
    EXPECT_EQ(method->Services(), services.get());
    EXPECT_EQ(sql->Services(), services.get());
    auto *later = qobject_cast<TCodeEditor *>(factory.CreateCodeEditor(QStringLiteral("cache"), &host));
    EXPECT_EQ(later->Services(), services.get());
    factory.SetServices(nullptr);
    EXPECT_EQ(later->Services(), nullptr);
}

} // namespace
