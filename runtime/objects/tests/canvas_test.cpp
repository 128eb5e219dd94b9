// Drawing through the canvas methods, called by name with the server's argument lists, into an
// off-screen bitmap whose pixels are then checked.

#include "fixture.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/graphics.h"

#include "core/cachelist.h"

#include <QPainter>

namespace rttest {
namespace {

constexpr QRgb White = 0xFFFFFF;

class CanvasTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        registerGraphicsWrappers();
        bitmap.reset(createWrapper<TMBitmap>(nullptr));
        bitmap->Graphic()->setSize(20, 20);
        canvas = bitmap->Canvas();
    }
    QByteArray call(const char *method, const QByteArray &args = QByteArray())
    {
        return canvas->CallMethod(QString::fromLatin1(method), args);
    }
    QRgb at(int x, int y) const { return bitmap->Graphic()->image().pixel(x, y) & 0xFFFFFF; }
    void set(const char *property, const QByteArray &value, TMComponent *on = nullptr)
    {
        TMComponent &w = on ? *on : *canvas;
        w.classInfo().FindProperty(QString::fromLatin1(property))->SetText(w, value);
    }
    int countOf(QRgb color) const
    {
        int n = 0;
        const QImage &image = bitmap->Graphic()->image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == color ? 1 : 0;
        return n;
    }

    std::unique_ptr<TMBitmap> bitmap;
    TMCanvas *canvas = nullptr;
};

QByteArray rect(int l, int t, int r, int b)
{
    return TCacheList::EncodeString(RectToList(QRect(QPoint(l, t), QPoint(r - 1, b - 1))));
}

QByteArray points(std::initializer_list<QPoint> list)
{
    QByteArray all;
    for (const QPoint &p : list)
        all += TCacheList::EncodeString(PointToList(p));
    return TCacheList::EncodeString(all);
}

TEST_F(CanvasTest, ShapesCoverTheirAreaWithoutTheFarEdges)
{
    ASSERT_EQ(countOf(White), 400);
    set("Color", "255", canvas->Brush()); // red fill
    call("FillRect", rect(2, 2, 6, 5));
    EXPECT_EQ(countOf(0x0000FF), 0) << "TColor is BGR: 255 is red";
    EXPECT_EQ(countOf(0xFF0000), 12);
    EXPECT_EQ(at(2, 2), 0xFF0000u);
    EXPECT_EQ(at(5, 4), 0xFF0000u);
    EXPECT_EQ(at(6, 4), White);

    // Rectangle: black outline on the edges, brush inside, nothing at Right/Bottom.
    set("Color", "65280", canvas->Brush()); // green
    call("Rectangle", TCacheList::Build({10, 10, 15, 14}));
    EXPECT_EQ(at(10, 10), 0x000000u);
    EXPECT_EQ(at(14, 13), 0x000000u);
    EXPECT_EQ(at(12, 12), 0x00FF00u);
    EXPECT_EQ(at(15, 12), White);
    EXPECT_EQ(at(12, 14), White);

    // FrameRect: a one-pixel frame in the brush colour.
    call("FrameRect", rect(0, 15, 4, 19));
    EXPECT_EQ(at(0, 15), 0x00FF00u);
    EXPECT_EQ(at(3, 18), 0x00FF00u);
    EXPECT_EQ(at(1, 16), White);
}

TEST_F(CanvasTest, PolygonsLinesAndPixels)
{
    set("Color", "16711680", canvas->Brush()); // blue
    call("Polygon", points({{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(at(8, 2), 0x0000FFu) << "inside the triangle: blue";
    EXPECT_EQ(at(2, 8), White) << "outside the triangle";
    EXPECT_EQ(at(0, 0), 0x000000u) << "outline";
    const int before = countOf(White);
    call("Polygon", TCacheList::EncodeString(QByteArray())); // an empty point list draws nothing
    EXPECT_EQ(countOf(White), before);

    set("Color", "255", canvas->Pen());
    call("MoveTo", TCacheList::Build({0, 15}));
    call("LineTo", TCacheList::Build({19, 15}));
    EXPECT_EQ(at(5, 15), 0xFF0000u) << "a red line";
    EXPECT_EQ(call("GetPixel", TCacheList::Build({5, 15})), "255");
    EXPECT_EQ(call("GetPixel", TCacheList::Build({5, 16})), QByteArray::number(0xFFFFFF));
    EXPECT_EQ(call("GetPixel", TCacheList::Build({50, 50})), "-1");
    call("SetPixel", TCacheList::Build({1, 19, 0x123456}));
    EXPECT_EQ(call("GetPixel", TCacheList::Build({1, 19})), QByteArray::number(0x123456));
}

TEST_F(CanvasTest, FloodFillFillsTheSurfaceOrUpToTheBorder)
{
    call("Rectangle", TCacheList::Build({2, 2, 12, 12})); // black frame, white inside
    set("Color", "255", canvas->Brush());
    call("FloodFill", TCacheList::Build({5, 5, 0, "fsBorder"}));
    EXPECT_EQ(at(5, 5), 0xFF0000u);
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(1, 1), White) << "the border stops the fill";
    set("Color", "65280", canvas->Brush());
    call("FloodFill", TCacheList::Build({0, 0, 0xFFFFFF, "fsSurface"}));
    EXPECT_EQ(at(19, 19), 0x00FF00u);
    EXPECT_EQ(at(5, 5), 0xFF0000u) << "only the white surface around the start";
}

TEST_F(CanvasTest, PicturesAndTextAreDrawnAndMeasured)
{
    auto stamp = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
    QImage red(3, 3, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    stamp->Graphic()->setImage(red);
    call("Draw", TCacheList::Build({4, 5, stamp->Handle()}));
    EXPECT_EQ(at(4, 5), 0xFF0000u);
    EXPECT_EQ(at(6, 7), 0xFF0000u);
    EXPECT_EQ(at(7, 7), White);
    call("Draw", TCacheList::Build({0, 0, 0})); // no picture: nothing happens, no message
    EXPECT_TRUE(promptTexts().isEmpty());
    call("StretchDraw", rect(10, 10, 20, 20) + TCacheList::EncodeInt(stamp->Handle()));
    EXPECT_EQ(countOf(0xFF0000), 9 + 100);

    const QByteArray extent = call("TextExtent", TCacheList::Build({"Wg"}));
    const TCacheList parts(extent);
    ASSERT_EQ(parts.Count(), 2);
    EXPECT_GT(parts.GetPieceInt(1), 0);
    EXPECT_EQ(call("TextWidth", TCacheList::Build({"Wg"})), parts.GetPiece(1));
    EXPECT_EQ(call("TextHeight", TCacheList::Build({"Wg"})), parts.GetPiece(2));
    EXPECT_GT(call("TextWidth", TCacheList::Build({"WWWW"})).toInt(), parts.GetPieceInt(1));

    const int whiteBefore = countOf(White);
    set("Style", "bsClear", canvas->Brush());
    call("TextOut", TCacheList::Build({0, 0, "Hi"}));
    EXPECT_LT(countOf(White), whiteBefore) << "the text left ink";
    EXPECT_GT(call("DrawText", TCacheList::Build({"x"}) + rect(0, 0, 20, 20) + TCacheList::EncodeInt(0x400)).toInt(), 0);
}

TEST_F(CanvasTest, LocksClipAndACanvasWithoutDevice)
{
    EXPECT_EQ(call("TryLock"), "True");
    EXPECT_EQ(call("TryLock"), "False");
    EXPECT_EQ(canvas->classInfo().FindProperty(u"LockCount")->GetText(*canvas), "1");
    call("UnLock");
    EXPECT_EQ(call("TryLock"), "True");
    EXPECT_EQ(call("GetClipRect"), TCacheList::Build({0, 0, 20, 20}));

    // A canvas made by name has no device: drawing is refused and reported.
    auto free = std::unique_ptr<TMCanvas>(createWrapper<TMCanvas>(nullptr));
    free->CallMethod(QStringLiteral("FillRect"), rect(0, 0, 2, 2));
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_TRUE(promptTexts().first().contains(QStringLiteral("Canvas does not allow drawing")));
}

TEST_F(CanvasTest, AWidgetCanvasDrawsThroughThePainterItLends)
{
    QImage surface(8, 8, QImage::Format_RGB32);
    surface.fill(Qt::white);
    auto free = std::unique_ptr<TMCanvas>(createWrapper<TMCanvas>(nullptr));
    {
        QPainter painter(&surface);
        CanvasObject::PaintScope scope(*free->Canvas(), painter);
        free->Canvas()->brush()->SetColor(0xFF0000); // blue
        free->CallMethod(QStringLiteral("FillRect"), rect(0, 0, 4, 4));
    }
    EXPECT_EQ(surface.pixel(3, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(surface.pixel(4, 4) & 0xFFFFFF, White);
    EXPECT_TRUE(promptTexts().isEmpty());
}

TEST_F(CanvasTest, CanvasChangesAreSentAroundEachDrawing)
{
    canvas->SetOref(QStringLiteral("3"));
    QStringList sent;
    canvas->OnEvent = [&](TMComponent *, const QString &name, QByteArray &) { sent << name; };
    call("FillRect", rect(0, 0, 1, 1));
    EXPECT_EQ(sent, (QStringList{"OnChanging", "OnChange"}));
}

} // namespace
} // namespace rttest
