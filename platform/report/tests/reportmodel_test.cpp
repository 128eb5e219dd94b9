// The report model, its handles and settings by name, and the template format.
#include "platform/report/reportobjects.h"
#include "platform/report/reporttemplate.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <memory>

namespace {

// A report with one band of each kind of view, settings away from their defaults.
std::unique_ptr<TfrReport> sampleReport()
{
    auto report = std::make_unique<TfrReport>();
    // The & and angle brackets have to be escaped in the XML and come back as they were.
    report->Title = QStringLiteral("Orders & <friends>");
    report->DoublePass = true;
    report->InitialZoom = TfrReport::pzTwoPages;
    report->PreviewButtons = TfrReport::TPreviewButtons(TfrReport::pbPrint | TfrReport::pbExit);
    // The second value mixes both kinds of quotes with markup, so it breaks any saving that
    // escapes only some of them.
    report->Variables = {{QStringLiteral("Rate"), QStringLiteral("0.25")},
                         {QStringLiteral("Label"), QStringLiteral("'a <b> & c' + \"\"")}};
    TfrPage *page = report->Pages().first();
    page->Columns = 2;
    auto *band = new TfrBand(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->BandType = TfrBand::btMasterData;
    band->DataSet = QStringLiteral("Orders");
    band->RangeEnd = TfrBand::reCount;
    band->RangeEndCount = 3;
    auto *memo = new TfrMemoView;
    memo->SetName(QStringLiteral("Memo1"));
    // Leading and trailing spaces, an empty line and text that already looks escaped are what XML
    // reading tends to lose or change; the round trip must return all three lines exactly.
    memo->Memo = QStringList{QStringLiteral("  [Orders.\"Name\"]  "), QString(), QStringLiteral("<b>&amp;</b>")};
    memo->Alignment = TfrMemoView::taRightJustify;
    memo->Left = 12.5;
    band->AddView(memo);
    auto *picture = new TfrPictureView;
    picture->SetName(QStringLiteral("Picture1"));
    // The explicit length of 6 covers the bytes ff and 01, the space and "end". The space also
    // ends the \x01 escape, which would otherwise take the e as a hex digit. The 306 bytes become
    // 408 base64 characters, enough to need several lines.
    picture->Picture = QByteArray(300, '\0') + QByteArray("\xff\x01 end", 6);
    band->AddView(picture);
    auto *line = new TfrLineView;
    line->SetName(QStringLiteral("Line1"));
    line->LineWidth = 2;
    band->AddView(line);
    auto *rect = new TfrRectView;
    rect->SetName(QStringLiteral("Rect1"));
    rect->Color = QStringLiteral("#ff0000");
    band->AddView(rect);
    return report;
}

TEST(ReportModel, FindObjectByNameIgnoringCase)
{
    auto report = sampleReport();
    EXPECT_EQ(report->FindObject(QStringLiteral("memo1")), report->FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(qobject_cast<TfrMemoView *>(report->FindObject(QStringLiteral("MEMO1"))), nullptr);
    ASSERT_NE(qobject_cast<TfrBand *>(report->FindObject(QStringLiteral("MasterData1"))), nullptr);
    EXPECT_EQ(report->FindObject(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(report->FindObject(QString()), nullptr);
}

// A handle is a number that stands for an object while it lives. Once the object is gone the
// number finds nothing, and it isn't given to a later object, so a stale handle can't reach the
// wrong one.
TEST(ReportModel, HandlesNameLiveObjectsOnlyAndAreNeverReused)
{
    auto report = sampleReport();
    TfrObject *memo = report->FindObject(QStringLiteral("Memo1"));
    // Kept as a plain number because memo dangles after Clear; from there on only the handle may
    // be used.
    const int handle = memo->Handle();
    EXPECT_GT(handle, 1000);
    EXPECT_EQ(TfrHandles::find(handle), memo);
    EXPECT_EQ(TfrHandles::find(0), nullptr);
    EXPECT_EQ(TfrHandles::find(5), nullptr);
    report->Clear();
    EXPECT_EQ(TfrHandles::find(handle), nullptr);
    // Created after the memo's handle was released, which is when a scheme that recycles numbers
    // would hand it out again.
    TfrView fresh;
    EXPECT_NE(fresh.Handle(), handle);
    // Clear leaves one page without bands, so Pages().first() stays valid on a cleared report.
    EXPECT_EQ(report->Pages().size(), 1);
    EXPECT_TRUE(report->Pages().first()->Bands().isEmpty());
}

TEST(ReportModel, SettingsByNameConvertTheirText)
{
    auto report = sampleReport();
    auto *memo = qobject_cast<TfrMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    auto *band = qobject_cast<TfrBand *>(report->FindObject(QStringLiteral("MasterData1")));
    struct Case {
        TfrObject *object;
        const char *name, *text, *readBack;
    };
    // The rows run in order on the same objects. What is read back is the normal form, not the
    // text given: Alignment accepts the number 1 but returns taRightJustify, 1 reads back as True,
    // and mixed line ends in Memo come back as CRLF. Spaces in Title are kept.
    const Case cases[] = {
        {memo, "Left", "7.25", "7.25"},
        {memo, "Visible", "false", "False"},
        {memo, "Visible", "1", "True"},
        {memo, "Alignment", "taCenter", "taCenter"},
        {memo, "Alignment", "1", "taRightJustify"},
        {memo, "Memo", "a\r\nb\nc", "a\r\nb\r\nc"},
        {band, "BandType", "btDetailFooter", "btDetailFooter"},
        {band, "RangeEndCount", "12", "12"},
        {report.get(), "PreviewButtons", "pbZoom,pbFind", "pbZoom,pbFind"},
        {report.get(), "Title", " spaced ", " spaced "},
    };
    for (const Case &c : cases) {
        c.object->setPropertyText(QString::fromLatin1(c.name), QString::fromLatin1(c.text));
        EXPECT_EQ(c.object->propertyText(QString::fromLatin1(c.name)), QString::fromLatin1(c.readBack))
            << c.name << " = " << c.text;
    }
    // "a\r\nb\nc" is split at both kinds of line end, without an empty line between \r and \n.
    EXPECT_EQ(memo->Memo.size(), 3);
}

TEST(ReportModel, BadSettingsRaiseAndChangeNothing)
{
    auto report = sampleReport();
    auto *memo = qobject_cast<TfrMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    try {
        memo->setPropertyText(QStringLiteral("Colour"), QStringLiteral("1"));
        FAIL() << "no error";
    } catch (const EReportError &e) {
        // The whole message is compared, so its wording is part of the contract.
        EXPECT_EQ(e.message(), QStringLiteral("Property 'Colour' doesn't exist"));
    }
    // Reading an unknown setting raises as well, rather than returning empty text.
    EXPECT_THROW(memo->propertyText(QStringLiteral("Colour")), EReportError);
    // "inf" is listed because Qt's own text conversion accepts it as a double; a position has to
    // be finite. 9 is a number, but not one of an alignment.
    const struct {
        const char *name, *text;
    } bad[] = {{"Left", "abc"}, {"Left", "inf"}, {"Visible", "maybe"}, {"Alignment", "taNowhere"}, {"Alignment", "9"}};
    for (const auto &b : bad) {
        // Read before each attempt, so the comparison afterwards shows that a refused text left
        // the old value in place.
        const QString before = memo->propertyText(QString::fromLatin1(b.name));
        EXPECT_THROW(memo->setPropertyText(QString::fromLatin1(b.name), QString::fromLatin1(b.text)), EReportError)
            << b.name;
        EXPECT_EQ(memo->propertyText(QString::fromLatin1(b.name)), before);
    }
}

TEST(ReportTemplate, RoundTripsInBothStoredVersions)
{
    auto report = sampleReport();
    const QByteArray document = ReportTemplate::save(*report);
    // Both versions carry the same document, and unwrap takes either without being told which.
    for (int version : {ReportTemplate::EditorVersion, ReportTemplate::RuntimeVersion}) {
        const QByteArray stored = ReportTemplate::wrap(document, version);
        // The stored form starts with two little-endian 32-bit numbers: the version in bytes 0 to
        // 3 and the document's length in bytes 4 to 7.
        EXPECT_EQ(qFromLittleEndian<qint32>(stored.constData()), version);
        EXPECT_EQ(qFromLittleEndian<qint32>(stored.constData() + 4), document.size());
        TfrReport copy;
        ReportTemplate::load(copy, ReportTemplate::unwrap(stored));
        // Saving the copy again and comparing the bytes covers every setting that save writes. A
        // setting save leaves out would go unnoticed here, which is why some are also compared
        // directly below.
        EXPECT_EQ(ReportTemplate::save(copy), document) << version;
        auto *memo = qobject_cast<TfrMemoView *>(copy.FindObject(QStringLiteral("Memo1")));
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Memo, qobject_cast<TfrMemoView *>(report->FindObject(QStringLiteral("Memo1")))->Memo);
        auto *picture = qobject_cast<TfrPictureView *>(copy.FindObject(QStringLiteral("Picture1")));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Picture,
                  qobject_cast<TfrPictureView *>(report->FindObject(QStringLiteral("Picture1")))->Picture);
        EXPECT_EQ(copy.Title, report->Title);
        EXPECT_EQ(copy.Variables, report->Variables);
        EXPECT_EQ(copy.Pages().first()->Columns, 2);
    }
    // Pictures are base64 in lines of 76 columns.
    EXPECT_TRUE(document.contains("\r\n"));
}

TEST(ReportTemplate, ForeignAndDamagedTemplatesAreRefusedAndChangeNothing)
{
    // The damaged templates below are each made from this good one by a single change, so each
    // fails for one reason. QByteArray::replace does nothing if its pattern is absent; if save
    // came to spell something differently, the unchanged template would load and be reported as a
    // failure.
    const QByteArray good = ReportTemplate::save(*sampleReport());
    QByteArray unknownSetting = good;
    unknownSetting.replace("LineWidth=\"2\"", "LineWidth=\"2\" Shadow=\"1\"");
    QByteArray badPicture = good;
    // An exclamation mark isn't in the base64 alphabet.
    badPicture.replace("<Data>", "<Data>!!");
    QByteArray unknownView = good;
    // Both tags are renamed to keep the XML well formed; otherwise the error would be about
    // damage, not about an unknown object.
    unknownView.replace("<Rect ", "<Chart ").replace("</Rect>", "</Chart>");
    QByteArray namelessVariable = good;
    // A name of just a space counts as no name.
    namelessVariable.replace("<Variable Name=\"Rate\"", "<Variable Name=\" \"");
    QByteArray laterFormat = good;
    laterFormat.replace("format=\"1\"", "format=\"2\"");
    // message is a part of the expected error text, so each case must fail for its own reason and
    // not merely fail.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"another engine's XML", "<?xml version=\"1.0\"?><TfrReport><Page/></TfrReport>", "another report engine"},
        {"binary", QByteArray("\x01\x02\x03TfrMemoView\0\0", 16), "another report engine"},
        {"empty", QByteArray(), "another report engine"},
        {"later format", laterFormat, "format version \"2\""},
        {"unknown setting", unknownSetting, "unknown setting \"Shadow\""},
        {"bad picture", badPicture, "not valid base64"},
        {"unknown view", unknownView, "unknown object \"Chart\""},
        {"nameless variable", namelessVariable, "a variable without a name"},
        {"cut short", good.left(good.size() / 2), "damaged"},
    };
    for (const auto &c : cases) {
        TfrReport report;
        // Set before loading, so a load that changed the report before finding the error would
        // show.
        report.Title = QStringLiteral("kept");
        try {
            ReportTemplate::load(report, c.bytes);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const EReportError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << c.what << ": " << e.what();
        }
        EXPECT_EQ(report.Title, QStringLiteral("kept")) << c.what;
        EXPECT_EQ(report.Pages().size(), 1) << c.what;
    }
}

TEST(ReportTemplate, TemplatesWithoutVariablesLoadAndLeaveNone)
{
    // Written before reports had variables: the report element holds pages only.
    const QByteArray older("<?xml version=\"1.0\"?><KorvelReport format=\"1\"><Report Title=\"Old\">"
                           "<Page Name=\"Page1\"/></Report></KorvelReport>");
    auto report = sampleReport();
    // Without variables to begin with, the check after loading would prove nothing.
    ASSERT_FALSE(report->Variables.isEmpty());
    // Loading into a filled report replaces its content: the two sample variables must go even
    // though the template doesn't mention any.
    ReportTemplate::load(*report, older);
    EXPECT_EQ(report->Title, "Old");
    EXPECT_TRUE(report->Variables.isEmpty());
    // And a report without variables writes none, so older readers read it as before.
    EXPECT_FALSE(ReportTemplate::save(*report).contains("Variable"));
}

TEST(ReportTemplate, StoredLayoutMustHoldItsLength)
{
    const QByteArray doc("<KorvelReport/>");
    // Only the stated length is read; bytes after it are ignored.
    EXPECT_EQ(ReportTemplate::unwrap(ReportTemplate::wrap(doc) + "trailing"), doc);
    // One byte short of the 8 that the version and length take.
    EXPECT_THROW(ReportTemplate::unwrap(QByteArray(7, '\0')), EReportError);
    QByteArray longer = ReportTemplate::wrap(doc);
    // The length still says 15 while 14 bytes of the document remain.
    longer.chop(1);
    EXPECT_THROW(ReportTemplate::unwrap(longer), EReportError);
    QByteArray negative = ReportTemplate::wrap(doc);
    // Overwrites the length field, which follows the 4-byte version. As the field is signed, a
    // negative length has to be refused explicitly.
    qToLittleEndian<qint32>(-5, negative.data() + 4);
    EXPECT_THROW(ReportTemplate::unwrap(negative), EReportError);
}

} // namespace
