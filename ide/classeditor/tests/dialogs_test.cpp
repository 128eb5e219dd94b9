// The class editor's dialogs as they are laid out: every control inside the dialog, buttons and
// edits not squeezed below what their text needs, nothing overlapping, a focus order that reaches
// the fields first. With KORVEL_SCREENSHOT_DIR set each dialog is also saved there as a picture.

#include "ide/classeditor/duallistdialog.h"
#include "ide/classeditor/newclassform.h"
#include "ide/classeditor/renameclassform.h"
#include "ide/classeditor/superclassesform.h"

#include "core/vregistry.h"
#include "ide/interchange/wizards/compileoptionsform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dialogs_test {
namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// Shows the dialog offscreen and checks its layout; the failures name the dialog and the widget.
void checkLayout(QDialog &dialog, const char *name)
{
    dialog.show();
    dialog.layout()->activate();
    const QRect inside = dialog.rect();
    QList<QWidget *> controls;
    for (QWidget *child : dialog.findChildren<QWidget *>()) {
        if (!child->isVisibleTo(&dialog) || child->isWindow())
            continue;
        if (qobject_cast<QAbstractButton *>(child) || qobject_cast<QLineEdit *>(child)
            || qobject_cast<QComboBox *>(child) || qobject_cast<QListWidget *>(child) || qobject_cast<QLabel *>(child))
            controls.append(child);
    }
    ASSERT_FALSE(controls.isEmpty()) << name;
    for (QWidget *control : std::as_const(controls)) {
        const QRect area(control->mapTo(&dialog, QPoint(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(area)) << name << ": " << control->objectName().toStdString() << " sticks out";
        const auto *label = qobject_cast<QLabel *>(control);
        if (!(label && label->wordWrap())) {
            EXPECT_GE(control->width(), control->minimumSizeHint().width())
                << name << ": " << control->objectName().toStdString() << " is clipped";
        }
        for (QWidget *other : std::as_const(controls)) {
            if (other == control || other->parentWidget() != control->parentWidget())
                continue;
            EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                << name << ": " << control->objectName().toStdString() << " overlaps "
                << other->objectName().toStdString();
        }
    }
    const QString folder = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        dialog.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

TEST(ClassEditorDialogs, LaidOutWithoutClippingOrOverlap)
{
    TNewClassForm newClass;
    newClass.FindClass = [](const QString &name) { return name == S("NewClass1") || name.startsWith(S("%")); };
    newClass.ConvertName = [](const QString &name) { return name.startsWith(S("%")) ? S("%Library.") + name.mid(1) : name; };
    checkLayout(newClass, "newclass");
    EXPECT_EQ(newClass.edtName->text(), S("NewClass2"));
    // The fields come first in the focus order.
    EXPECT_EQ(newClass.edtName->nextInFocusChain(), newClass.cmbType);
    EXPECT_EQ(newClass.cmbType->nextInFocusChain(), newClass.edtSuper);

    QTemporaryDir dir;
    TVRegistry settings;
    settings.setSettingsFile(dir.filePath(S("settings.ini")));
    settings.AddEntry(S("CompileOptions"), QString(), S("cuk"), etString);
    settings.Loaded();
    TCompileOptionsForm options(&settings);
    checkLayout(options, "compileoptions");
    EXPECT_TRUE(options.FlagBox(S("k"))->isChecked());
    EXPECT_LE(options.width(), 640);

    TRenameClassForm rename;
    checkLayout(rename, "renameclass");

    TSelectSuperclassesForm supers;
    for (const char *name : {"%Library.Persistent", "%Library.SerialObject", "Shop.Base"})
        supers.AddClass(S(name), QByteArray(name).startsWith("%Library.P"));
    checkLayout(supers, "superclasses");
    EXPECT_EQ(supers.CheckedClasses(), QStringList{S("%Library.Persistent")});

    TDualListDialog picker;
    picker.SetTitle(S("Selects methods"));
    picker.SetList1({S("Open"), S("Close")});
    picker.SetList2({S("Ship")});
    checkLayout(picker, "duallist");
    picker.SrcList->item(1)->setSelected(true);
    picker.IncludeSelected();
    picker.DstList->item(1)->setSelected(true);
    picker.MoveUp();
    EXPECT_EQ(picker.List2(), (QStringList{S("Close"), S("Ship")}));
    EXPECT_EQ(picker.List1(), QStringList{S("Open")});
}

} // namespace
} // namespace dialogs_test
