// End to end: a design is generated into a form class, saved and compiled on the test server, and
// played by the run-time engine (offscreen). The controls exist with the designed properties, the
// pictures arrive with their bytes, and clicks reach the generated event methods.
//
// The design is made of control families, one row each; a family whose wrapper the engine does not
// register yet is left out (and named in the output), so the design grows as wrappers are added.

#include "ide/designer/dfmanalyzer.h"
#include "ide/designer/dfmresources.h"
#include "ide/designer/tests/designertesting.h"

#include "core/helpers.h"
#include "ide/classmodel/classcompile.h"
#include "platform/designer/formtext.h"
#include "runtime/engine/tests/playfixture.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/imagelist.h"
#include "runtime/objects/menus.h"
#include "runtime/objects/picturestream.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QtEndian>

#include <cstdio>
#include <functional>

namespace playtest {
namespace {

using designertest::block;
using designertest::encode;
using designertest::pictureRecord;

QImage sampleImage(int w, int h, QRgb colour) { return designertest::sampleImage(w, h, colour, QImage::Format_ARGB32); }

FormValue str(const char *s) { return FormValue::stringValue(QLatin1String(s)); }
FormValue num(qint64 n) { return FormValue::integerValue(n); }
FormValue ident(const char *s) { return FormValue::identifier(QLatin1String(s)); }

class DesignPlay : public PlayTest {
public:
    using PlayTest::eval;
    using PlayTest::execute;
    using PlayTest::formOf;
    using PlayTest::widgetOf;
    TMForm *main() { return static_cast<TMForm *>(dm->MainForm()); }

protected:
    // One control family: the wrapper it needs, what it adds to the design, and what the played
    // form must show.
    struct Family {
        const char *name;
        const char *wrapper;
        std::function<void(FormObject &form)> design;
        std::function<void(DesignPlay &t)> check;
    };

    // Generates the design into Test.Designed, puts user code into the event methods, saves and
    // compiles the class on the server.
    void buildClass(const QByteArray &design, const QHash<QString, QStringList> &userCode)
    {
        cls = std::make_unique<TCacheClass>();
        cls->Connection = &mcc();
        cls->SetClassName(QStringLiteral("Test.Designed"));
        cls->Super = QStringLiteral("%TMFormClass");
        cls->IsForm = true;
        cls->Loaded = true;
        cls->SetDesignBytes(design);
        TDFMAnalyzer analyzer(design, true, false);
        analyzer.GenerateFormCode(*cls, true);
        for (auto it = userCode.cbegin(); it != userCode.cend(); ++it) {
            TCacheMethod *m = cls->FindLoadedMethod(it.key());
            ASSERT_NE(m, nullptr) << it.key().toStdString();
            const int start = UserCodeStart(m->Implementation);
            ASSERT_GE(start, 0);
            for (int i = 0; i < it.value().size(); ++i)
                m->Implementation.insert(start + 1 + i, it.value().at(i));
        }
        ASSERT_TRUE(cls->SaveClassToServer());
        QStringList output;
        mcc().OnTerminalOutput = [&output](TMConnect *, const QByteArray &text) { output.append(QString::fromLatin1(text)); };
        EXPECT_TRUE(CompileClassList(mcc(), QStringLiteral("Test.Designed"), QStringLiteral("ck")))
            << output.join(QString()).toStdString();
        mcc().OnTerminalOutput = nullptr;
    }

    std::unique_ptr<TCacheClass> cls;
    QByteArray icon;
    QList<QImage> listImages;
    QByteArray glyph;
};

TEST_F(DesignPlay, DesignedFormPlaysWithItsPropertiesPicturesAndEvents)
{
    icon = encode(sampleImage(32, 32, qRgb(200, 30, 30)), "ICO");
    listImages = {sampleImage(16, 16, qRgb(10, 200, 10)), sampleImage(16, 16, qRgb(200, 200, 10))};
    glyph = encode(sampleImage(12, 9, qRgb(0, 100, 200)).convertToFormat(QImage::Format_RGB32), "BMP");
    QByteArray listStream;
    {
        TOpenImageList list;
        list.SetWidth(16);
        list.SetHeight(16);
        for (const QImage &image : listImages)
            list.add(image, QImage());
        QBuffer b(&listStream);
        b.open(QIODevice::WriteOnly);
        list.WriteData(&b);
    }

    const QList<Family> families = {
        {"form", "TMForm",
         [&](FormObject &form) {
             form.setProperty(QStringLiteral("Caption"), str("Designed"));
             form.setProperty(QStringLiteral("ClientWidth"), num(420));
             form.setProperty(QStringLiteral("ClientHeight"), num(260));
             form.setProperty(QStringLiteral("Icon.Data"), FormValue::binary(icon));
         },
         [](DesignPlay &t) {
             TMForm *f = t.formOf("KRVMainForm.Form");
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->Text(), QStringLiteral("Designed"));
             EXPECT_EQ(f->Form()->width(), 420);
             ASSERT_NE(f->Icon(), nullptr);
             ASSERT_NE(f->Icon()->Graphic(), nullptr);
             EXPECT_EQ(f->Icon()->Graphic()->width(), 32);
             EXPECT_EQ(f->Icon()->Graphic()->image().pixel(31, 31), qRgb(200, 30, 30));
         }},
        {"edits and buttons", "TMButton",
         [](FormObject &form) {
             form.children.push_back(block(QStringLiteral("Edit1"), QStringLiteral("CEdit"),
                                           {{"Left", num(8)}, {"Top", num(8)}, {"Width", num(150)}, {"Height", num(21)},
                                            {"MaxLength", num(20)}, {"Text", str("typed")}, {"PopupMenu", ident("PopupMenu1")}}));
             form.children.push_back(block(QStringLiteral("Button1"), QStringLiteral("CButton"),
                                           {{"Left", num(170)}, {"Top", num(8)}, {"Width", num(75)}, {"Height", num(25)},
                                            {"Caption", str("Go")}, {"TabOrder", num(1)}, {"OnClick", ident("ButtonClick")}}));
             form.children.push_back(block(QStringLiteral("Quiet1"), QStringLiteral("CButton"),
                                           {{"Left", num(260)}, {"Top", num(8)}, {"Width", num(75)}, {"Height", num(25)},
                                            {"Caption", str("Static")}, {"TabOrder", num(2)}, {"Static", ident("True")}}));
         },
         [](DesignPlay &t) {
             auto *edit = t.widgetOf<QLineEdit>("KRVMainForm.Edit1");
             auto *button = t.widgetOf<QPushButton>("KRVMainForm.Button1");
             ASSERT_TRUE(edit && button);
             EXPECT_EQ(edit->text(), QStringLiteral("typed"));
             EXPECT_EQ(edit->maxLength(), 20);
             EXPECT_EQ(edit->geometry(), QRect(8, 8, 150, 21));
             EXPECT_EQ(button->text(), QStringLiteral("Go"));
             // The static button is reached through StaticControl, without a property of its own.
             auto *quiet = t.widgetOf<QPushButton>("KRVMainForm.StaticControl(\"Quiet1\")");
             ASSERT_NE(quiet, nullptr);
             EXPECT_EQ(quiet->text(), QStringLiteral("Static"));
             t.main()->Form()->show();
             click(button);
             EXPECT_EQ(edit->text(), QStringLiteral("clicked typed"));
         }},
        {"menus", "TMMainMenu",
         [](FormObject &form) {
             FormObject menu = block(QStringLiteral("MainMenu1"), QStringLiteral("CMainMenu"), {});
             FormObject file = block(QStringLiteral("File1"), QStringLiteral("CMenuItem"), {{"Caption", str("&File")}});
             file.children.push_back(block(QStringLiteral("Say1"), QStringLiteral("CMenuItem"),
                                           {{"Caption", str("&Say")}, {"ShortCut", num(16467)}, {"OnClick", ident("SayClick")}}));
             file.children.push_back(block(QStringLiteral("Line1"), QStringLiteral("CMenuItem"), {{"Caption", str("-")}}));
             menu.children.push_back(file);
             menu.children.push_back(block(QStringLiteral("Help1"), QStringLiteral("CMenuItem"), {{"Caption", str("&Help")}}));
             form.children.push_back(menu);
             FormObject popup = block(QStringLiteral("PopupMenu1"), QStringLiteral("CPopupMenu"), {});
             popup.children.push_back(block(QStringLiteral("Copy1"), QStringLiteral("CMenuItem"), {{"Caption", str("Copy")}}));
             form.children.push_back(popup);
             form.setProperty(QStringLiteral("Menu"), ident("MainMenu1"));
         },
         [](DesignPlay &t) {
             auto *menu = dynamic_cast<TMMainMenu *>(HandleRegistry::find(t.eval("KRVMainForm.MainMenu1.Address").toInt()));
             ASSERT_NE(menu, nullptr);
             auto *say = dynamic_cast<TMMenuItem *>(HandleRegistry::find(t.eval("KRVMainForm.Say1.Address").toInt()));
             ASSERT_TRUE(say && say->Item());
             EXPECT_EQ(say->Item()->Caption(), QStringLiteral("&Say"));
             ASSERT_NE(say->Item()->parentItem(), nullptr);
             EXPECT_EQ(say->Item()->parentItem()->Caption(), QStringLiteral("&File"));
             EXPECT_EQ(say->Item()->parentItem()->count(), 2);
             EXPECT_EQ(t.eval("KRVMainForm.Form.Menu"), t.eval("KRVMainForm.MainMenu1.Address"));
             EXPECT_EQ(t.eval("KRVMainForm.Edit1.PopupMenu"), t.eval("KRVMainForm.PopupMenu1.Address"));
             say->Item()->Click();
             EXPECT_EQ(t.main()->Text(), QStringLiteral("said"));
         }},
        {"image lists", "TMImageList",
         [&](FormObject &form) {
             form.children.push_back(block(QStringLiteral("ImageList1"), QStringLiteral("CImageList"),
                                           {{"Bitmap", FormValue::binary(listStream)}}));
         },
         [&](DesignPlay &t) {
             auto *list = dynamic_cast<TMImageList *>(HandleRegistry::find(t.eval("KRVMainForm.ImageList1.Address").toInt()));
             ASSERT_TRUE(list && list->List());
             ASSERT_EQ(list->List()->count(), 2);
             EXPECT_EQ(list->List()->image(1).pixel(15, 15), listImages.at(1).pixel(15, 15));
             EXPECT_EQ(list->List()->image(0).pixel(0, 0), listImages.at(0).pixel(0, 0));
         }},
        {"pictures", "TMImage",
         [&](FormObject &form) {
             form.children.push_back(block(QStringLiteral("Image1"), QStringLiteral("CImage"),
                                           {{"Left", num(260)}, {"Top", num(60)}, {"Width", num(40)}, {"Height", num(40)},
                                            {"Picture.Data", FormValue::binary(pictureRecord("TBitmap", glyph))}}));
         },
         [&](DesignPlay &t) {
             auto *bitmap = dynamic_cast<TMBitmap *>(HandleRegistry::find(t.eval("KRVMainForm.Image1.Picture.Address").toInt()));
             ASSERT_TRUE(bitmap && bitmap->Graphic());
             EXPECT_EQ(bitmap->Graphic()->width(), 12);
             EXPECT_EQ(bitmap->Graphic()->image().pixel(11, 8), QImage::fromData(glyph, "BMP").pixel(11, 8));
         }},
        {"scroll boxes", "TMScrollBox",
         [](FormObject &form) {
             FormObject box = block(QStringLiteral("ScrollBox1"), QStringLiteral("CScrollBox"),
                                    {{"Left", num(8)}, {"Top", num(60)}, {"Width", num(200)}, {"Height", num(100)}});
             box.children.push_back(block(QStringLiteral("Edit2"), QStringLiteral("CEdit"),
                                          {{"Left", num(4)}, {"Top", num(4)}, {"Width", num(90)}, {"Height", num(21)},
                                           {"Text", str("inside")}}));
             form.children.push_back(box);
         },
         [](DesignPlay &t) {
             auto *inner = t.widgetOf<QLineEdit>("KRVMainForm.Edit2");
             auto *box = t.widgetOf<QWidget>("KRVMainForm.ScrollBox1");
             ASSERT_TRUE(inner && box);
             EXPECT_EQ(inner->text(), QStringLiteral("inside"));
             EXPECT_TRUE(box->isAncestorOf(inner));
         }},
        {"dialogs", "TMOpenDialog",
         [](FormObject &form) {
             form.children.push_back(block(QStringLiteral("OpenDialog1"), QStringLiteral("COpenDialog"),
                                           {{"Filter", str("Text|*.txt")}, {"Title", str("Pick")}}));
         },
         [](DesignPlay &t) {
             EXPECT_EQ(t.eval("KRVMainForm.OpenDialog1.Title"), "Pick");
             EXPECT_EQ(t.eval("KRVMainForm.OpenDialog1.Filter"), "Text|*.txt");
         }},
    };

    FormObject form = block(QStringLiteral("DesignForm"), QStringLiteral("TDesignForm"), {{"Left", num(40)}, {"Top", num(40)}});
    QList<const Family *> played;
    for (const Family &f : families) {
        if (!GetClass(QString::fromLatin1(f.wrapper))) {
            std::printf("Control family not played yet (no %s in the engine): %s\n", f.wrapper, f.name);
            continue;
        }
        f.design(form);
        played.append(&f);
    }
    ASSERT_GE(played.size(), 6);
    buildClass(writeFormText(form),
               {{QStringLiteral("ButtonClick"), {QStringLiteral(" s ..Edit1.Text=\"clicked \"_..Edit1.Text")}},
                {QStringLiteral("SayClick"), {QStringLiteral(" s ..Form.Caption=\"said\"")}}});

    StartClassSteps(*dm, QStringLiteral("Test.Designed"), QString());
    ASSERT_NE(main(), nullptr);
    execute("s MApplication.ClientState=\"Loading\",MApplication.ClientState=\"Wait\"");
    for (const Family *f : played) {
        SCOPED_TRACE(f->name);
        f->check(*this);
    }
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace playtest
