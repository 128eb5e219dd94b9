// The rich edit against the test server: character attributes of the selection and of new text,
// text search with its options, undo, the print rectangle, protected text the server guards, and
// printing to a PDF file.

#include "viewfixture.h"

#include "runtime/controls/mrichedit.h"

#include "runtime/objects/printerobject.h"

#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

namespace richedit_test {
namespace {

using viewtest::lb;

class RichEditTest : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        edit = create<TMRichEdit>("%TMRichEdit", "edit");
        ASSERT_TRUE(edit);
    }
    QByteArray callEdit(const char *method, const QByteArray &args = QByteArray()) { return call(*edit, method, args); }
    void set(const TMComponent &w, const char *property, const TCacheList::Value &value)
    {
        serverCallback(lb({"sp", w.Handle(), property, value}));
    }
    void addLine(const char *line) { serverCallback(lb({"rm", edit->Lines()->Handle(), "Add", lb({line})})); }
    // Keys as the user types them.
    static void type(QWidget &widget, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&widget, &press);
        }
    }
    static void press(QWidget &widget, Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
    // The colour (TColor) of the character at the position.
    int colorAt(int position)
    {
        QTextCursor cursor(edit->EditRef().document());
        cursor.setPosition(position + 1);
        return tColorFromColor(cursor.charFormat().foreground().color());
    }

    TMRichEdit *edit = nullptr;
};

TEST_F(RichEditTest, SelectionAttributesColourTheSelectionAndDefaultsTheNewText)
{
    addLine("red here");
    addLine("plain");
    set(*edit, "SelStart", 0);
    set(*edit, "SelLength", 3);
    set(*edit->SelAttributes(), "Color", 255);
    set(*edit->SelAttributes(), "Style", lb({"fsBold"}));
    EXPECT_EQ(colorAt(0), 255);
    EXPECT_EQ(colorAt(2), 255);
    EXPECT_NE(colorAt(4), 255);
    EXPECT_EQ(get(*edit->SelAttributes(), "Style"), lb({"fsBold"}));
    // A selection over both kinds of text is not consistent in colour or weight.
    set(*edit, "SelLength", 6);
    const QByteArray consistent = get(*edit->SelAttributes(), "ConsistentAttributes");
    EXPECT_FALSE(consistent.contains("caColor"));
    EXPECT_FALSE(consistent.contains("caBold"));
    EXPECT_TRUE(consistent.contains("caFace"));

    // The default attributes change what new text gets, not the text there is.
    set(*edit->TextAttributes(), "Color", 0xFF0000);
    addLine("new");
    EXPECT_EQ(get(*edit->TextAttributes(), "Color"), "16711680");
    const int newStart = edit->EditRef().document()->findBlockByNumber(2).position();
    EXPECT_EQ(colorAt(newStart), 0xFF0000);
    EXPECT_NE(colorAt(10), 0xFF0000);
    EXPECT_EQ(get(*edit->Lines(), "Count"), "3");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(RichEditTest, FindTextHonoursItsRangeAndOptions)
{
    edit->SetText(QStringLiteral("Hello hello, helloworld"));
    const struct {
        const char *text;
        int start;
        int length;
        QByteArray options;
        const char *found;
    } cases[] = {
        {"hello", 0, -1, "", "0"},
        {"hello", 0, -1, lb({"stMatchCase"}), "6"},
        {"hello", 7, -1, lb({"stMatchCase"}), "13"},
        {"hello", 7, -1, lb({"stMatchCase", "stWholeWord"}), "-1"},
        {"hello", 0, 11, lb({"stMatchCase"}), "6"},
        {"hello", 0, 10, lb({"stMatchCase"}), "-1"},
        {"world", 0, -1, lb({"stWholeWord"}), "-1"},
        {"", 0, -1, "", "-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.start << " length " << c.length);
        EXPECT_EQ(callEdit("FindText", lb({c.text, c.start, c.length, c.options})), c.found);
    }
}

TEST_F(RichEditTest, UndoPrintRectangleAndCaret)
{
    vcl::RichEdit &e = edit->EditRef();
    e.setFocus();
    type(e, QStringLiteral("typed"));
    EXPECT_EQ(get(*edit, "CanUndo"), "True");
    callEdit("Undo");
    EXPECT_EQ(e.toPlainText(), QString());
    type(e, QStringLiteral("again"));
    callEdit("ClearUndo");
    EXPECT_EQ(get(*edit, "CanUndo"), "False");
    // The print rectangle reads back as written, and writing what was read changes nothing.
    set(*edit, "PageRect", lb({10, 20, 300, 400}));
    const QByteArray rect = get(*edit, "PageRect");
    EXPECT_EQ(rect, lb({10, 20, 300, 400}));
    set(*edit, "PageRect", rect);
    EXPECT_EQ(get(*edit, "PageRect"), rect);
    // The caret as column and line.
    addLine("second");
    set(*edit, "SelStart", int(e.document()->findBlockByNumber(1).position()) + 2);
    EXPECT_EQ(get(*edit, "CaretPos"), lb({2, 1}));
}

TEST_F(RichEditTest, ProtectedTextChangesOnlyWhenTheServerAllowsIt)
{
    vcl::RichEdit &e = edit->EditRef();
    edit->SetText(QStringLiteral("keep this"));
    set(*edit, "SelStart", 0);
    set(*edit, "SelLength", 4);
    set(*edit->SelAttributes(), "Protected", "True");
    EXPECT_EQ(get(*edit->SelAttributes(), "Protected"), "True");
    writeRoutine({
        "No(t,a) s ^KRVT(\"asked\")=$li(a,2)_\"-\"_$li(a,3),$li(a,4)=\"False\" q 1",
        "Yes(t,a) s $li(a,4)=\"True\" q 1",
    });
    bind(*edit, "OnProtectChange", "No");
    e.setFocus();
    QTextCursor cursor = e.textCursor();
    cursor.setPosition(1);
    e.setTextCursor(cursor);
    press(e, Qt::Key_Delete);
    EXPECT_EQ(e.toPlainText(), QStringLiteral("keep this"));
    EXPECT_EQ(global("^KRVT(\"asked\")"), "1-2");
    // Text outside the protected range needs no permission.
    cursor.setPosition(6);
    e.setTextCursor(cursor);
    press(e, Qt::Key_Delete);
    EXPECT_EQ(e.toPlainText(), QStringLiteral("keep tis"));
    bind(*edit, "OnProtectChange", "Yes");
    cursor.setPosition(1);
    e.setTextCursor(cursor);
    press(e, Qt::Key_Delete);
    EXPECT_EQ(e.toPlainText(), QStringLiteral("kep tis"));
}

TEST_F(RichEditTest, PrintWritesTheDocumentAsAPdfWithTheCaptionAsTitle)
{
    PrinterObject *printer = PrinterObject::instance();
    ASSERT_TRUE(printer);
    if (printer->hasSystemPrinters())
        GTEST_SKIP() << "this machine has printers; the PDF path is taken only without them";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("letter.pdf"));
    const QString before = PrinterObject::pdfOutputFile();
    PrinterObject::setPdfOutputFile(pdf);
    QString text;
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("Line %1 of a letter long enough for two pages\n").arg(i);
    edit->SetText(text);
    callEdit("Print", lb({"Quarterly letter"}));
    PrinterObject::setPdfOutputFile(before);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GE(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 2);
    EXPECT_EQ(printer->Title(), QStringLiteral("Quarterly letter"));
    EXPECT_EQ(printer->lastPdfFile(), pdf);
}

} // namespace
} // namespace richedit_test
