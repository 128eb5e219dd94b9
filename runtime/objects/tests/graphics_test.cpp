// Fonts, brushes, pens and pictures: the attach rule every sub-wrapper follows, the change
// events and their guard, and the picture stream layout.

#include "fixture.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/picturestream.h"

#include "core/cachelist.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>

namespace rttest {
namespace {

class GraphicsTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        registerGraphicsWrappers();
    }
};

// One row per attachable wrapper: make a fresh one, the object it may attach to, and attach.
struct AttachCase {
    const char *name;
    std::function<TMComponent *(TMComponent *owner)> make;
    std::function<QObject *()> object;
    std::function<void(TMComponent &, QObject *)> attach;
};

TEST_F(GraphicsTest, EverySubWrapperFollowsTheOneAttachRule)
{
    const AttachCase cases[] = {
        {"font", [](TMComponent *o) { return createWrapper<TMFont>(o); }, [] { return new FontObject; },
         [](TMComponent &w, QObject *x) { static_cast<TMFont &>(w).AttachFont(static_cast<FontObject *>(x)); }},
        {"brush", [](TMComponent *o) { return createWrapper<TMBrush>(o); }, [] { return new BrushObject; },
         [](TMComponent &w, QObject *x) { static_cast<TMBrush &>(w).AttachBrush(static_cast<BrushObject *>(x)); }},
        {"pen", [](TMComponent *o) { return createWrapper<TMPen>(o); }, [] { return new PenObject; },
         [](TMComponent &w, QObject *x) { static_cast<TMPen &>(w).AttachPen(static_cast<PenObject *>(x)); }},
        {"canvas", [](TMComponent *o) { return createWrapper<TMCanvas>(o); }, [] { return new CanvasObject; },
         [](TMComponent &w, QObject *x) { static_cast<TMCanvas &>(w).AttachCanvas(static_cast<CanvasObject *>(x)); }},
        {"bitmap", [](TMComponent *o) { return createWrapper<TMBitmap>(o); },
         [] { return new GraphicObject(GraphicKind::Bitmap); },
         [](TMComponent &w, QObject *x) {
             static_cast<TMBitmap &>(w).AttachGraphic(static_cast<GraphicObject *>(x));
         }},
        {"icon", [](TMComponent *o) { return createWrapper<TMIcon>(o); },
         [] { return new GraphicObject(GraphicKind::Icon); },
         [](TMComponent &w, QObject *x) { static_cast<TMIcon &>(w).AttachGraphic(static_cast<GraphicObject *>(x)); }},
    };
    TMComponent owner;
    for (const AttachCase &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TMComponent> wrapper = c.make(&owner);
        QPointer<QObject> own = wrapper->WrappedObject();
        ASSERT_TRUE(own);
        EXPECT_TRUE(wrapper->OwnsWrappedObject());
        c.attach(*wrapper, nullptr); // nothing to attach to: nothing changes
        EXPECT_EQ(wrapper->WrappedObject(), own.data());

        std::unique_ptr<QObject> first(c.object());
        std::unique_ptr<QObject> second(c.object());
        c.attach(*wrapper, first.get());
        EXPECT_TRUE(own.isNull()) << "the own object is freed at the first attach";
        EXPECT_EQ(wrapper->WrappedObject(), first.get());
        EXPECT_EQ(wrapperOfObject(first.get()), wrapper.data());
        c.attach(*wrapper, second.get());
        EXPECT_EQ(wrapper->WrappedObject(), second.get());
        QPointer<QObject> firstAlive = first.get();
        QPointer<QObject> secondAlive = second.get();
        delete wrapper.data();
        EXPECT_TRUE(firstAlive && secondAlive) << "an attached wrapper never frees what it points at";
    }
}

TEST_F(GraphicsTest, AttachingACanvasMovesItsToolsAlongAndReplacingOneDrawsStillWithTheCanvasOwn)
{
    auto canvas = std::unique_ptr<TMCanvas>(createWrapper<TMCanvas>(nullptr));
    GraphicObject bitmap(GraphicKind::Bitmap);
    bitmap.setSize(4, 4);
    canvas->AttachCanvas(bitmap.canvas());
    EXPECT_EQ(canvas->Pen()->Pen(), bitmap.canvas()->pen());
    EXPECT_EQ(canvas->Brush()->Brush(), bitmap.canvas()->brush());
    EXPECT_EQ(canvas->Font()->Font(), bitmap.canvas()->font());

    auto other = std::unique_ptr<TMPen>(createWrapper<TMPen>(nullptr));
    other->Pen()->SetColor(0x00FF00);
    canvas->classInfo().FindProperty(u"Pen")->SetText(*canvas, QByteArray::number(other->Handle()));
    EXPECT_EQ(canvas->Pen(), other.get());
    canvas->CallMethod(QStringLiteral("MoveTo"), TCacheList::Build({0, 1}));
    canvas->CallMethod(QStringLiteral("LineTo"), TCacheList::Build({3, 1}));
    EXPECT_EQ(bitmap.image().pixel(1, 1) & 0xFFFFFF, 0x000000u) << "drawn with the canvas's own black pen";
    // The next attach points the given pen at the canvas's pen (freeing the pen it owned).
    GraphicObject next(GraphicKind::Bitmap);
    canvas->AttachCanvas(next.canvas());
    EXPECT_EQ(other->Pen(), next.canvas()->pen());
}

TEST_F(GraphicsTest, ChangeEventsOfFontsCarryNothingAndOfPensTheOref)
{
    auto font = std::unique_ptr<TMFont>(createWrapper<TMFont>(nullptr));
    auto pen = std::unique_ptr<TMPen>(createWrapper<TMPen>(nullptr));
    font->SetOref(QStringLiteral("7"));
    pen->SetOref(QStringLiteral("8"));
    QList<QByteArray> sent;
    const auto record = [&](TMComponent *, const QString &name, QByteArray &a) { sent << name.toLatin1() + ':' + a; };
    font->OnEvent = record;
    pen->OnEvent = record;
    font->classInfo().FindProperty(u"Size")->SetText(*font, "12");
    pen->classInfo().FindProperty(u"Width")->SetText(*pen, "3");
    EXPECT_EQ(sent, (QList<QByteArray>{"OnChange:", "OnChange:" + TCacheList::EncodeString("8")}));
    EXPECT_EQ(font->Font()->Height(), -16);
    EXPECT_EQ(font->classInfo().FindProperty(u"Size")->GetText(*font), "12");

    // An attached pen keeps its owner's handler; the wrapper does not watch it.
    PenObject canvasPen;
    int ownerSaw = 0;
    canvasPen.OnChange = [&](PenObject *) { ++ownerSaw; };
    pen->AttachPen(&canvasPen);
    sent.clear();
    pen->classInfo().FindProperty(u"Color")->SetText(*pen, "255");
    EXPECT_EQ(ownerSaw, 1);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(GraphicsTest, APictureChangeCausedWhileForwardingAChangeIsNeitherSentNorChained)
{
    auto first = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    auto second = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    GraphicObject picture(GraphicKind::Bitmap);
    int chained = 0;
    picture.OnChange = [&](GraphicObject *) { ++chained; };
    first->AttachGraphic(&picture);
    QStringList sent;
    first->OnEvent = [&](TMComponent *, const QString &name, QByteArray &) {
        sent << QStringLiteral("first ") + name;
        // The server's handler changes the other picture through a callback.
        second->Graphic()->setSize(2, 2);
    };
    second->OnEvent = [&](TMComponent *, const QString &name, QByteArray &) { sent << QStringLiteral("second ") + name; };
    picture.setSize(3, 3);
    EXPECT_EQ(sent, QStringList{QStringLiteral("first OnChange")});
    EXPECT_EQ(chained, 1) << "the previous handler of the picture still runs";
    EXPECT_EQ(second->Graphic()->width(), 2);
    // Outside a forwarded change the second picture reports as usual.
    second->Graphic()->setSize(5, 5);
    EXPECT_EQ(sent.last(), QStringLiteral("second OnChange"));
    // A wrapper gone gives the picture its handler back.
    first.reset();
    picture.setSize(1, 1);
    EXPECT_EQ(chained, 2);
}

QByteArray bitmapFile(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return buffer.data();
}

TEST_F(GraphicsTest, PictureStreamsAreReadByTheirHeaderAndMalformedOnesRefused)
{
    const QByteArray bmp = bitmapFile(3, 2, qRgb(10, 20, 30));
    QByteArray size(4, 0);
    size[0] = char(bmp.size() & 0xFF);
    size[1] = char((bmp.size() >> 8) & 0xFF);
    const struct {
        const char *name;
        QByteArray stream;
        bool loads;
        const char *error;
    } cases[] = {
        {"named bitmap", buildPictureStream("TBitmap", bmp), true, nullptr},
        {"named, extra bytes after", buildPictureStream("TBitmap", bmp) + "junk", true, nullptr},
        {"no header", size + bmp, true, nullptr},
        {"unknown class", buildPictureStream("TPngImage", bmp), false, "no valid header"},
        {"short data", buildPictureStream("TBitmap", bmp).chopped(5), false, "announces"},
        {"no header, wrong size", size + bmp + "x", false, "no valid header"},
        {"bitmap class, JPEG-less bytes", buildPictureStream("TJPEGImage", "not a jpeg"), false, "not valid"},
        {"metafile", buildPictureStream("TMetaFile", "EMF"), false, "Metafile"},
        {"three bytes", QByteArray("abc"), false, "no valid header"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loads) {
            const QImage image = pictureStreamToBitmapImage(c.stream);
            ASSERT_EQ(image.size(), QSize(3, 2));
            EXPECT_EQ(image.pixel(2, 1) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
        } else {
            try {
                pictureStreamToBitmapImage(c.stream);
                ADD_FAILURE() << "no error";
            } catch (const EInvalidGraphic &e) {
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.error))) << e.message().toStdString();
            }
        }
    }
    EXPECT_TRUE(pictureStreamToBitmapImage(QByteArray()).isNull());
}

TEST_F(GraphicsTest, PicturesSaveInTheirOwnFormatAndFilesLoadAtThePathGiven)
{
    auto bitmap = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    bitmap->Graphic()->setImage(QImage::fromData(bitmapFile(5, 4, qRgb(200, 0, 0)), "BMP"));
    const QString path = QDir::temp().filePath(QStringLiteral("korvel-graphics-%1.bmp").arg(bitmap->Handle()));
    bitmap->CallMethod(QStringLiteral("SaveToFile"), TCacheList::Build({toServer(path)}));
    auto copy = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    copy->CallMethod(QStringLiteral("LoadFromFile"), TCacheList::Build({toServer(path)}));
    QFile::remove(path);
    EXPECT_EQ(copy->Graphic()->image().size(), QSize(5, 4));
    EXPECT_EQ(copy->Graphic()->image().pixel(4, 3) & 0xFFFFFF, 0xC80000u);
    EXPECT_TRUE(promptTexts().isEmpty());
    // A file that is no bitmap is an error, and the picture keeps its content.
    copy->CallMethod(QStringLiteral("LoadFromFile"), TCacheList::Build({toServer(path + QStringLiteral(".none"))}));
    EXPECT_EQ(promptTexts().size(), 1);
    EXPECT_EQ(copy->Graphic()->width(), 5);
    // Assign copies the picture of another wrapper.
    auto third = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    third->CallMethod(QStringLiteral("Assign"), TCacheList::Build({copy->Handle()}));
    EXPECT_EQ(third->Graphic()->image().size(), QSize(5, 4));
}

TEST_F(GraphicsTest, APictureReportsItsProgressWhileItLoads)
{
    auto bitmap = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    bitmap->SetOref(QStringLiteral("12"));
    QStringList sent;
    QList<TCacheList> progress;
    bitmap->OnEvent = [&](TMComponent *, const QString &name, QByteArray &args) {
        sent << name;
        if (name == QLatin1String("OnProgress"))
            progress.append(TCacheList(args));
    };
    const QString path = QDir::temp().filePath(QStringLiteral("korvel-progress-%1.bmp").arg(bitmap->Handle()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bitmapFile(7, 3, qRgb(1, 2, 3)));
    file.close();
    bitmap->CallMethod(QStringLiteral("LoadFromFile"), TCacheList::Build({toServer(path)}));
    EXPECT_EQ(sent, (QStringList{QStringLiteral("OnProgress"), QStringLiteral("OnChange"), QStringLiteral("OnProgress")}));
    ASSERT_EQ(progress.size(), 2);
    // Oref, stage, percent, RedrawNow, the rectangle to redraw, the message.
    EXPECT_EQ(progress[0].GetPiece(1), "12");
    EXPECT_EQ(progress[0].GetPiece(2), "psStarting");
    EXPECT_EQ(progress[0].GetPieceInt(3), 0);
    EXPECT_EQ(progress[0].GetPiece(4), "False");
    EXPECT_EQ(progress[1].GetPiece(2), "psEnding");
    EXPECT_EQ(progress[1].GetPieceInt(3), 100);
    EXPECT_EQ(progress[1].GetPiece(4), "True");
    EXPECT_EQ(ListToRect(progress[1].GetPiece(5)), QRect(0, 0, 7, 3));
    EXPECT_EQ(progress[1].GetPiece(6), "");

    // An attached picture's own handler hears each step, after the server.
    GraphicObject picture(GraphicKind::Bitmap);
    QStringList order;
    picture.OnProgress = [&](GraphicObject *, TProgressStage stage, int percent, bool, const QRect &, const QString &) {
        order << QStringLiteral("own ") + QString::fromLatin1(EnumToText(stage)) + QLatin1Char(' ') + QString::number(percent);
    };
    auto watched = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    watched->AttachGraphic(&picture);
    watched->OnEvent = [&](TMComponent *, const QString &name, QByteArray &args) {
        if (name == QLatin1String("OnProgress"))
            order << QStringLiteral("server ") + QString::fromLatin1(TCacheList(args).GetPiece(2));
    };
    watched->CallMethod(QStringLiteral("LoadFromFile"), TCacheList::Build({toServer(path)}));
    EXPECT_EQ(order, (QStringList{QStringLiteral("server psStarting"), QStringLiteral("own psStarting 0"),
                                  QStringLiteral("server psEnding"), QStringLiteral("own psEnding 100")}));
    watched.reset();

    // A file that is no picture ends its progress at 0 percent with the reader's message.
    file.open(QIODevice::WriteOnly);
    file.write("not a picture");
    file.close();
    progress.clear();
    bitmap->CallMethod(QStringLiteral("LoadFromFile"), TCacheList::Build({toServer(path)}));
    QFile::remove(path);
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[1].GetPiece(2), "psEnding");
    EXPECT_EQ(progress[1].GetPieceInt(3), 0);
    EXPECT_FALSE(progress[1].GetPiece(6).isEmpty());
    EXPECT_EQ(bitmap->Graphic()->width(), 7) << "the picture keeps what it had";
}

} // namespace
} // namespace rttest
