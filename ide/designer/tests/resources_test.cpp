// Binary data in designs: resources read from hex blocks with their positions in the stored
// design, the text of LoadResources, picture records kept in the form the engine reads, the image
// list codec, and the rebuild of designs in the older layout.

#include "ide/designer/dfmanalyzer.h"
#include "ide/designer/dfmresources.h"
#include "ide/designer/tests/designertesting.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "platform/designer/formtext.h"
#include "runtime/objects/picturestream.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using designertest::block;
using designertest::encode;
using designertest::pictureRecord;
using designertest::sampleImage;

void preparePicturesClass(TCacheClass &cls, const QString &name = QStringLiteral("Test.Pictures"))
{
    designertest::prepareOffline(cls, name);
}

// The design as the designer writes it, and the class with it as its design.
QByteArray designOf(std::vector<FormObject> children, std::initializer_list<std::pair<const char *, FormValue>> formProps = {})
{
    FormObject form = block(QStringLiteral("DesignForm"), QStringLiteral("TDesignForm"), formProps);
    form.children = std::move(children);
    return writeFormText(form);
}

// The stored design text the class model writes into DesignDefinition.
QString storedText(TCacheClass &cls)
{
    cls.WriteDesignDefinition();
    QString text;
    for (const QString &line : cls.FindLoadedMethod(QStringLiteral("DesignDefinition"))->Implementation)
        text += line + QStringLiteral("\r\n");
    return text;
}

TEST(Resources, PositionsPointIntoTheStoredDesign)
{
    const QByteArray bits = encode(sampleImage(8, 8, qRgb(255, 0, 0)), "BMP");
    const QByteArray design = designOf(
        {block(QStringLiteral("ImageList1"), QStringLiteral("CImageList"), {{"Bitmap", FormValue::binary(QByteArray(100, '\x5A'))}}),
         block(QStringLiteral("Image1"), QStringLiteral("CImage"),
               {{"Left", FormValue::integerValue(1)}, {"Picture.Data", FormValue::binary(pictureRecord("TBitmap", bits))}})},
        {{"Caption", FormValue::stringValue(QStringLiteral("x"))}});
    TCacheClass cls;
    preparePicturesClass(cls);
    cls.SetDesignBytes(design);
    TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false);
    ASSERT_EQ(cls.Resources.size(), 2);
    const QString stored = storedText(cls);
    for (const TStreamItem &r : cls.Resources) {
        SCOPED_TRACE(r.Name.toStdString());
        // The range starts at the first hex digit, ends at the "}" and holds the block's digits
        // with the stored layout (" ;", line breaks, indents) between them.
        const QString range = stored.mid(r.StartPos - 1, r.EndPos - r.StartPos);
        EXPECT_EQ(stored.at(r.EndPos - 1), QLatin1Char('}'));
        QString digits = range;
        digits.remove(QLatin1Char(' ')).remove(QLatin1Char(';')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        EXPECT_EQ(QByteArray::fromHex(digits.toLatin1()).size(), r.Name.endsWith(QLatin1String("Bitmap")) ? 100 : pictureRecord("TBitmap", bits).size());
        EXPECT_TRUE(QStringView(stored).mid(r.StartPos - 4, 3) == QLatin1String("  ;") || stored.at(r.StartPos - 2) == QLatin1Char(' '));
    }
    EXPECT_EQ(cls.Resources.at(0).Name, QStringLiteral("Test.Pictures.ImageList1.Bitmap"));
    EXPECT_EQ(cls.Resources.at(1).Name, QStringLiteral("Test.Pictures.Image1.Picture.Data"));

    // The first character of line k stands at 7 + the lengths of the lines before it (+ 4 each)
    // + 3: a block written on its property's own line starts right after the "{".
    const QByteArray oneLine = "object DesignForm: TDesignForm\r\n"
                               "  object ImageList1: CImageList\r\n"
                               "    Bitmap = {0A0B}\r\n"
                               "  end\r\n"
                               "end\r\n";
    TCacheClass small;
    preparePicturesClass(small);
    small.SetDesignBytes(oneLine);
    TDFMAnalyzer(oneLine, true, false).GenerateFormCode(small, false);
    ASSERT_EQ(small.Resources.size(), 1);
    const int lineStart = 7 + (30 + 4) + (31 + 4) + 3;
    EXPECT_EQ(small.Resources.at(0).StartPos, lineStart + int(QByteArray("    Bitmap = {").size()));
    EXPECT_EQ(small.Resources.at(0).EndPos, small.Resources.at(0).StartPos + 4);
    EXPECT_EQ(storedText(small).mid(small.Resources.at(0).StartPos - 1, 4), QStringLiteral("0A0B"));
    EXPECT_EQ(small.Resources.at(0).Data, QByteArray::fromHex("0A0B"));
}

TEST(Resources, LoadResourcesTextAndTheReadBoundary)
{
    TCacheClass cls;
    preparePicturesClass(cls, QStringLiteral("Test.Boundary"));
    cls.Resources.append(TStreamItem{QStringLiteral("Test.Boundary.A.Bitmap"), QByteArray(1, 'x'), 100, 100 + 31999});
    cls.Resources.append(TStreamItem{QStringLiteral("Test.Boundary.B.Bitmap"), QByteArray(1, 'x'), 40000, 40000 + 32000});
    const QStringList lines(1000, QString(80, QLatin1Char('x')));
    const QStringList code = LoadResourcesCode(cls, lines, QStringLiteral("Test.Boundary"));
    const QStringList read = {" s str=method.Implementation.Read(.len)",
                              " s str=$TR(str,\" ;\"_$c(10)_$c(13),\"\"),str1=\"\"",
                              " f n=1:2:$l(str) s str1=str1_$C($ZH($E(str,n,n+1))) ;Hex to Binary conversion",
                              " d stream.Write(str1)"};
    QStringList dotted;
    for (const QString &l : read)
        dotted.append(QStringLiteral(" .") + l);
    QStringList expected = {" ; Method is generated by Korvel. Do not modify the code.",
                            " n stream,str,str1,method,len,div,i,n",
                            " s method=##class(%Dictionary.MethodDefinition).%OpenId(\"Test.Boundary||DesignDefinition\")",
                            "",
                            " ;Extracting resource for Test.Boundary.A.Bitmap stream",
                            " s stream=##class(%GlobalCharacterStream).%New()",
                            " d method.Implementation.MoveTo(100)",
                            " s len=31999"};
    expected += read;
    expected += QStringList{" d ..Resources.SetAt(stream,\"Test.Boundary.A.Bitmap\")", "",
                            " ;Extracting resource for Test.Boundary.B.Bitmap stream",
                            " s stream=##class(%GlobalCharacterStream).%New()",
                            " d method.Implementation.MoveTo(40000)", " s len=32000,div=32000\\32000",
                            " for i=1:1:div  d"};
    expected += dotted;
    expected += QStringList{" s len=32000#32000"};
    expected += read;
    expected += QStringList{" d ..Resources.SetAt(stream,\"Test.Boundary.B.Bitmap\")", "", " q"};
    EXPECT_EQ(code, expected);

    // No resources: a method that only quits.
    TCacheClass empty;
    preparePicturesClass(empty);
    EXPECT_EQ(LoadResourcesCode(empty, lines, QStringLiteral("Test.Empty")), QStringList{QStringLiteral(" q")});
}

// Pictures are kept in the picture stream the engine's bitmaps read: JPEG and GIF drawn into a
// bitmap of their size, bitmaps as they are, icons as icons.
TEST(Resources, PictureRecordsAreKeptAsTheEngineReadsThem)
{
    const QImage red = sampleImage(12, 7, qRgb(255, 0, 0));
    const QByteArray bmp = encode(red, "BMP");
    const QByteArray jpeg = encode(sampleImage(20, 10, qRgb(0, 200, 0)), "JPEG");
    const QByteArray ico = encode(sampleImage(16, 16, qRgb(0, 0, 200)), "ICO");
    const QByteArray design = designOf(
        {block(QStringLiteral("Image1"), QStringLiteral("CImage"), {{"Picture.Data", FormValue::binary(pictureRecord("TJPEGImage", jpeg))}}),
         block(QStringLiteral("ImageList1"), QStringLiteral("CImageList"), {{"Bitmap", FormValue::binary(QByteArray(10, '\1'))}}),
         block(QStringLiteral("Image2"), QStringLiteral("CImage"), {{"Picture.Data", FormValue::binary(pictureRecord("TIcon", ico))}}),
         block(QStringLiteral("Speed1"), QStringLiteral("CSpeedButton"), {{"Glyph.Data", FormValue::binary(pictureRecord({}, bmp))}}),
         block(QStringLiteral("Image3"), QStringLiteral("CImage"), {{"Picture.Data", FormValue::binary(pictureRecord("TBitmap", {}))}})},
        {{"Icon.Data", FormValue::binary(ico)}});
    TCacheClass cls;
    preparePicturesClass(cls);
    TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false);
    QStringList names;
    for (const TStreamItem &r : cls.Resources)
        names.append(r.Name);
    // Design order; a picture of size 0 is skipped.
    EXPECT_EQ(names, (QStringList{"Test.Pictures.Form.Icon.Data", "Test.Pictures.Image1.Picture.Data",
                                  "Test.Pictures.ImageList1.Bitmap", "Test.Pictures.Image2.Picture.Data",
                                  "Test.Pictures.Speed1.Glyph.Data"}));
    // Only the image list and the icon are removed again by Destroy, the last first.
    EXPECT_EQ(cls.FindLoadedMethod(QStringLiteral("Destroy"))->Implementation,
              (QStringList{" d ..Resources.RemoveAt(\"Test.Pictures.ImageList1.Bitmap\")",
                           " d ..Resources.RemoveAt(\"Test.Pictures.Form.Icon.Data\")", " q"}));
    EXPECT_EQ(cls.Resources.at(0).Data, ico); // the form's icon: the block's bytes
    const PictureStreamContent jpegKept = parsePictureStream(cls.Resources.at(1).Data);
    EXPECT_EQ(jpegKept.className, QByteArray("TBitmap"));
    const QImage drawn = QImage::fromData(jpegKept.data, "BMP");
    EXPECT_EQ(drawn.size(), QSize(20, 10));
    EXPECT_EQ(pictureStreamToBitmapImage(cls.Resources.at(1).Data).size(), QSize(20, 10));
    const PictureStreamContent iconKept = parsePictureStream(cls.Resources.at(3).Data);
    EXPECT_EQ(iconKept.className, QByteArray("TIcon"));
    EXPECT_EQ(iconKept.data, ico);
    EXPECT_EQ(pictureStreamToBitmapImage(cls.Resources.at(3).Data).size(), QSize(16, 16));
    const PictureStreamContent glyph = parsePictureStream(cls.Resources.at(4).Data);
    EXPECT_EQ(glyph.data, bmp);
    EXPECT_EQ(pictureStreamToBitmapImage(cls.Resources.at(4).Data).pixel(11, 6), qRgb(255, 0, 0));
    const QStringList init = cls.FindLoadedMethod(QStringLiteral("Initialization"))->Implementation;
    EXPECT_TRUE(init.contains(QStringLiteral(
        " d %this.Image1.Picture.SetMultiProperty($lb(\"StreamData\"),$lb(..Resources.GetAt(\"Test.Pictures.Image1.Picture.Data\")))")))
        << init.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(init.contains(QStringLiteral(
        " d %this.ImageList1.SetMultiProperty($lb(\"StreamBitmap\"),$lb(..Resources.GetAt(\"Test.Pictures.ImageList1.Bitmap\")),$lb(0))")));
    EXPECT_TRUE(init.contains(QStringLiteral(
        " d %this.Form.Icon.SetMultiProperty($lb(\"StreamData\"),$lb(..Resources.GetAt(\"Test.Pictures.Form.Icon.Data\")))")));
}

TEST(Resources, BadPicturesStopTheGenerator)
{
    const struct {
        QByteArray record;
        const char *message;
    } cases[] = {
        {pictureRecord("TPNGImage", "x"), "Error converting design definition. Class 'TPNGImage' not registered"},
        {QByteArray("\x07TBitmap\xff\x00", 10), "Error converting design definition. The picture of Image1.Picture.Data is cut short"},
        {pictureRecord("TJPEGImage", "not a jpeg"), "The TJPEGImage picture of the design cannot be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TCacheClass cls;
        preparePicturesClass(cls);
        const QByteArray design =
            designOf({block(QStringLiteral("Image1"), QStringLiteral("CImage"), {{"Picture.Data", FormValue::binary(c.record)}})});
        try {
            TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false);
            ADD_FAILURE() << "generated";
        } catch (const EDravexUserError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(cls.Methods.Count(), 0);
    }
}

// A report's resource is named after its Data when Data comes first, else after the component.
TEST(Resources, ReportFormsAreNamedAfterTheirData)
{
    const QByteArray template1 = QByteArray::fromHex("19000000030000004142");
    const QByteArray design = designOf(
        {block(QStringLiteral("Report1"), QStringLiteral("CFReport"),
               {{"Data", FormValue::stringValue(QStringLiteral("Sales"))}, {"ReportForm", FormValue::binary(template1)}}),
         block(QStringLiteral("Report2"), QStringLiteral("CFReport"),
               {{"ReportForm", FormValue::binary(template1)}, {"Data", FormValue::stringValue(QStringLiteral("Late"))}})});
    TCacheClass cls;
    preparePicturesClass(cls);
    TDFMAnalyzer(design, true, false).GenerateFormCode(cls, false);
    ASSERT_EQ(cls.Resources.size(), 2);
    EXPECT_EQ(cls.Resources.at(0).Name, QStringLiteral("Test.Pictures.KRVReport.Sales"));
    EXPECT_EQ(cls.Resources.at(1).Name, QStringLiteral("Test.Pictures.KRVReport.Report2"));
    EXPECT_EQ(cls.Resources.at(0).Data, template1);
    const QString init = cls.FindLoadedMethod(QStringLiteral("Initialization"))->Implementation.join(QLatin1Char('\n'));
    EXPECT_TRUE(init.contains(QLatin1String("$lb(\"StreamReportForm\"),$lb(..Resources.GetAt(\"Test.Pictures.KRVReport.Sales\")),$lb(0)")));
    // Data itself never reaches the client.
    EXPECT_FALSE(init.contains(QLatin1String("\"Data\"")));
}

TEST(Resources, ImageListCodecRoundTripAndGraphics)
{
    TOpenImageList list;
    list.SetWidth(16);
    list.SetHeight(16);
    list.add(sampleImage(16, 16, qRgb(1, 2, 3)), QImage());
    list.add(sampleImage(16, 16, qRgb(200, 100, 50)), QImage());
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    list.WriteData(&stream);
    stream.seek(0);
    TOpenImageList back;
    back.ReadData(&stream);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.image(1).pixel(15, 15), list.image(1).pixel(15, 15));
    QBuffer bad;
    bad.setData("not an image list");
    bad.open(QIODevice::ReadOnly);
    EXPECT_ANY_THROW(back.ReadData(&bad));
    EXPECT_EQ(back.count(), 2);

    const struct {
        const char *ext;
        const char *cls;
    } exts[] = {{"BMP", "TBitmap"}, {".bmp", "TBitmap"}, {"gif", "TGIFImage"}, {"Jpg", "TJPEGImage"},
                {"JPEG", "TJPEGImage"}, {"wmf", "TMetaFile"}, {"EMF", "TMetaFile"}, {"png", ""}, {"", ""}};
    for (const auto &e : exts)
        EXPECT_EQ(PictureClassForExtension(QLatin1String(e.ext)), QLatin1String(e.cls)) << e.ext;

    const QByteArray bmp = encode(sampleImage(3, 3, qRgb(9, 9, 9)), "BMP");
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    SaveGraphicAsBitmap(TDesignGraphic{"TBitmap", bmp}, &out);
    EXPECT_EQ(out.data(), bmp);
    QBuffer none;
    none.open(QIODevice::ReadWrite);
    SaveGraphicAsBitmap(TDesignGraphic{"TSomethingElse", bmp}, &none);
    EXPECT_TRUE(none.data().isEmpty());
    EXPECT_THROW(SaveGraphicAsBitmap(TDesignGraphic{"TMetafile", "x"}, &none), EDravexUserError);
}

// The older layout names resources the class carries; the rebuild puts their bytes in place and
// clears the resources, and a design naming a resource the class lacks changes nothing.
TEST(Resources, LegacyRebuild)
{
    const QByteArray bmp = encode(sampleImage(16, 16, qRgb(10, 20, 30)), "BMP");
    const QByteArray ico = encode(sampleImage(16, 16, qRgb(40, 50, 60)), "ICO");
    const QByteArray design = "object Form1: TForm1\r\n"
                              "  Caption = 'Old'\r\n"
                              "  Icon.Data = 'form.ico'\r\n"
                              "  object Image1: CImage\r\n"
                              "    Picture.Data = 'logo.bmp'\r\n"
                              "    Nonsense = 5\r\n"
                              "  end\r\n"
                              "  object ImageList1: CImageList\r\n"
                              "    Bitmap = 'a.bmp,b.ico,c.txt'\r\n"
                              "  end\r\n"
                              "  object Report1: CFReport\r\n"
                              "    ReportForm = 'Sales'\r\n"
                              "  end\r\n"
                              "end\r\n";
    auto withResources = [&](TCacheClass &cls, bool complete) {
        preparePicturesClass(cls, QStringLiteral("Test.Old"));
        cls.Resources.append(TStreamItem{QStringLiteral("form.ico"), ico, 0, 0});
        cls.Resources.append(TStreamItem{QStringLiteral("logo.bmp"), bmp, 0, 0});
        cls.Resources.append(TStreamItem{QStringLiteral("a.bmp"), bmp, 0, 0});
        cls.Resources.append(TStreamItem{QStringLiteral("b.ico"), ico, 0, 0});
        if (complete)
            cls.Resources.append(TStreamItem{QStringLiteral("KRVReport.Sales"), "REPORT", 0, 0});
        cls.AddMethod(QStringLiteral("Initialization"))->Implementation = {QStringLiteral(" q")};
        cls.AddMethod(QStringLiteral("DesignDefinition1"))->Implementation = {QStringLiteral(" ;old")};
    };

    TCacheClass missing;
    withResources(missing, false);
    try {
        TDFMAnalyzer(design, true, false).BuildDesignDefinition(missing);
        ADD_FAILURE() << "rebuilt";
    } catch (const EDravexUserError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("KRVReport.Sales"))) << e.message().toStdString();
    }
    EXPECT_EQ(missing.Resources.size(), 4);
    EXPECT_NE(missing.FindLoadedMethod(QStringLiteral("DesignDefinition1")), nullptr);
    EXPECT_EQ(missing.FindLoadedMethod(QStringLiteral("Initialization"))->Implementation, QStringList{QStringLiteral(" q")});

    TCacheClass cls;
    withResources(cls, true);
    TDFMAnalyzer(design, true, false).BuildDesignDefinition(cls);
    EXPECT_TRUE(cls.Resources.isEmpty());
    EXPECT_EQ(cls.FindLoadedMethod(QStringLiteral("DesignDefinition1")), nullptr);
    EXPECT_TRUE(cls.FindLoadedMethod(QStringLiteral("Initialization"))->Implementation.isEmpty());
    EXPECT_NE(cls.FindProperty(QStringLiteral("KorvelDesignVersion")), nullptr);
    const FormObject rebuilt = readFormText(cls.DesignBytes());
    EXPECT_EQ(rebuilt.findProperty(QStringLiteral("Icon.Data"))->value.bytes, ico);
    const FormObject &image = rebuilt.children.at(0);
    EXPECT_EQ(image.findProperty(QStringLiteral("Picture.Data"))->value.bytes, pictureRecord("TBitmap", bmp));
    EXPECT_EQ(image.findProperty(QStringLiteral("Nonsense")), nullptr);
    TOpenImageList images;
    QBuffer stream;
    stream.setData(rebuilt.children.at(1).findProperty(QStringLiteral("Bitmap"))->value.bytes);
    stream.open(QIODevice::ReadOnly);
    images.ReadData(&stream);
    EXPECT_EQ(images.count(), 2);
    EXPECT_EQ(rebuilt.children.at(2).findProperty(QStringLiteral("ReportForm"))->value.bytes, QByteArray("REPORT"));
    EXPECT_EQ(cls.FindLoadedMethod(QStringLiteral("DesignDefinition"))->Implementation,
              SplitTextLines(QString::fromLatin1(cls.DesignBytes())));
    // Its hex lines hold 20 digits.
    EXPECT_TRUE(cls.DesignBytes().contains("\r\n  Icon.Data = {\r\n    "));

    // The rebuilt design generates: its blocks now hold the bytes.
    TDFMAnalyzer(cls.DesignBytes(), true, false).GenerateFormCode(cls, false);
    EXPECT_EQ(cls.Resources.size(), 4);
}

} // namespace
