// The image list: pictures squared and sized to the list, the names it keeps, its stream form.

#include "fixture.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/menus.h"
#include "runtime/objects/strings.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"

namespace rttest {
namespace {

class ImageListTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        registerGraphicsWrappers();
        registerMenuWrappers();
        list.reset(createWrapper<TMImageList>(nullptr));
    }
    std::unique_ptr<TMBitmap> bitmap(int w, int h, QRgb color, const char *data)
    {
        auto b = std::unique_ptr<TMBitmap>(createWrapper<TMBitmap>(nullptr));
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(color);
        b->Graphic()->setImage(image);
        b->SetData(QString::fromLatin1(data)); // no connection: only kept
        return b;
    }
    std::unique_ptr<TMImageList> list;
};

TEST_F(ImageListTest, AddSquaresTheBitmapInTheListAndInItsWrapperAndKeepsTheNames)
{
    auto open = bitmap(20, 16, qRgb(255, 0, 0), "open.bmp");
    auto save = bitmap(16, 16, qRgb(0, 255, 0), "save.bmp");
    EXPECT_EQ(list->CallMethod(QStringLiteral("Add"), TCacheList::Build({open->Handle(), 0})), "0");
    EXPECT_EQ(open->Graphic()->image().size(), QSize(16, 16));
    EXPECT_EQ(list->CallMethod(QStringLiteral("Add"), TCacheList::Build({save->Handle(), 0})), "1");
    EXPECT_EQ(list->List()->image(0).size(), QSize(16, 16));
    // Kept as comma text, so writing it back names the same pictures.
    EXPECT_EQ(list->Bitmap(), QStringLiteral("open.bmp,save.bmp"));
    EXPECT_EQ(commaTextToStrings(list->Bitmap()), (QStringList{"open.bmp", "save.bmp"}));
    // A zero handle does nothing.
    EXPECT_EQ(list->CallMethod(QStringLiteral("Add"), TCacheList::Build({0, 0})), "");
    EXPECT_EQ(list->List()->count(), 2);
}

TEST_F(ImageListTest, MasksMakePixelsTransparentAndDrawLeavesThemAlone)
{
    auto picture = bitmap(16, 16, qRgb(255, 0, 0), "");
    picture->Graphic()->imageForDrawing().setPixel(0, 0, qRgb(0, 255, 0));
    list->CallMethod(QStringLiteral("AddMasked"), TCacheList::Build({picture->Handle(), 0x00FF00}));
    ASSERT_EQ(list->List()->count(), 1);
    EXPECT_EQ(qAlpha(list->List()->image(0).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(list->List()->image(0).pixel(1, 0)), 255);

    auto target = bitmap(20, 20, qRgb(255, 255, 255), "");
    list->CallMethod(QStringLiteral("Draw"), TCacheList::Build({target->Canvas()->Handle(), 2, 2, 0, "True"}));
    EXPECT_EQ(target->Graphic()->image().pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "the masked pixel";
    EXPECT_EQ(target->Graphic()->image().pixel(3, 2) & 0xFFFFFF, 0xFF0000u);
    list->CallMethod(QStringLiteral("Draw"), TCacheList::Build({0, 0, 0, 0, "True"})); // no canvas
    EXPECT_TRUE(promptTexts().isEmpty());
}

TEST_F(ImageListTest, TheStreamFormRoundTripsAndForeignBytesAreRefused)
{
    auto picture = bitmap(16, 16, qRgb(0, 0, 255), "");
    list->CallMethod(QStringLiteral("Add"), TCacheList::Build({picture->Handle(), 0}));
    list->CallMethod(QStringLiteral("Add"), TCacheList::Build({picture->Handle(), 0}));
    const QByteArray data = list->List()->writeData();
    ImageListObject copy;
    copy.readData(data);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.image(1).pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
    for (const QByteArray &bad : {QByteArray("KIL1"), data.chopped(20), QByteArray("BM....")})
        EXPECT_THROW(copy.readData(bad), EVentilException);
    EXPECT_EQ(copy.count(), 2) << "a refused stream changes nothing";
}

TEST_F(ImageListTest, ChangesAreSentAndThenThePreviousHandlerRuns)
{
    ImageListObject *object = list->List();
    QStringList order;
    list->OnEvent = [&](TMComponent *, const QString &name, QByteArray &) { order << name; };
    // Re-binding keeps one forwarder: the previous handler saved is never the forwarder itself.
    list->BindEvents();
    object->clear();
    EXPECT_EQ(order, QStringList{QStringLiteral("OnChange")});
}

} // namespace
} // namespace rttest
