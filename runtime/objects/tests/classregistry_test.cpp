// Class registry, declared tables with fallback to the base class, property access by kind, and
// the walk over every registered class.

#include "classwalk.h"
#include "fixture.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace rttest {
namespace {

using RegistryTest = WrapperTest;

QByteArray strings(std::initializer_list<const char *> names)
{
    QByteArray list;
    for (const char *name : names)
        list += TCacheList::EncodeString(QByteArrayView(name));
    return list;
}

TEST_F(RegistryTest, ClassesAreFoundByNameWithoutRegardToCaseAndAncestorsComeAlong)
{
    EXPECT_EQ(GetClass(u"tmtestbutton"), &TMTestButton::staticClassInfo());
    EXPECT_EQ(GetClass(u"TMTESTFONT"), &TMTestFont::staticClassInfo());
    EXPECT_EQ(GetClass(u"TMTestControl"), &TMTestControl::staticClassInfo());
    EXPECT_EQ(GetClass(u"TMComponent"), &TMComponent::staticClassInfo());
    EXPECT_EQ(GetClass(u"%TMTestButton"), nullptr);
    EXPECT_EQ(GetClass(u"TMNope"), nullptr);
    try {
        FindClass(u"TMNope");
        ADD_FAILURE() << "no exception";
    } catch (const EVentilException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Class TMNope not found"));
    }
    // Registering again is harmless; ancestry is what the tables say.
    RegisterClasses<TMTestButton>();
    EXPECT_TRUE(TMTestButton::staticClassInfo().InheritsFrom(TMComponent::staticClassInfo()));
    EXPECT_FALSE(TMTestFont::staticClassInfo().InheritsFrom(TMTestControl::staticClassInfo()));
    EXPECT_TRUE(RegisteredClasses().contains(&TMTestControl::staticClassInfo()));
}

TEST_F(RegistryTest, LookupsFallBackToTheBaseClassWithTheirOwnCaseRules)
{
    const TMClassInfo &button = TMTestButton::staticClassInfo();
    const struct {
        const char *name;
        const TMClassInfo *declaredIn; // null: not found
    } properties[] = {{"caption", &button},
                      {"LEFT", &TMTestControl::staticClassInfo()},
                      {"oref", &TMComponent::staticClassInfo()},
                      {"onclick", &TMTestControl::staticClassInfo()},
                      {"OnKeyPress", nullptr}, // forwarded, but not published
                      {"Nothing", nullptr},
                      // Beyond ASCII a name is lowered by the full rules: the Kelvin sign is a k.
                      {"ONCLIC\xE2\x84\xAA", &TMTestControl::staticClassInfo()},
                      {"CAPTION\xC3\x84", nullptr}};
    for (const auto &p : properties) {
        const TMPropertyInfo *found = button.FindProperty(QString::fromUtf8(p.name));
        if (!p.declaredIn) {
            EXPECT_EQ(found, nullptr) << p.name;
            continue;
        }
        ASSERT_NE(found, nullptr) << p.name;
        const QList<TMPropertyInfo> &own = p.declaredIn->OwnProperties();
        EXPECT_TRUE(found >= own.constData() && found < own.constData() + own.size()) << p.name;
    }
    // Names longer than any short-name buffer are looked up all the same.
    EXPECT_EQ(button.FindProperty(QString(200, u'c')), nullptr);
    EXPECT_EQ(GetClass(QString(200, u'T')), nullptr);
    EXPECT_NE(button.FindMethod(u"Assign"), nullptr);
    EXPECT_EQ(button.FindMethod(u"assign"), nullptr);
    EXPECT_NE(button.FindMethod(u"SetBounds"), nullptr);
    EXPECT_EQ(button.FindOwnMethod(u"SetBounds"), nullptr);
    EXPECT_NE(button.FindEvent(u"OnKeyPress"), nullptr);
    EXPECT_EQ(button.FindEvent(u"onKeyPress"), nullptr);
    EXPECT_TRUE(button.FindEvent(u"OnPaintCell")->SilentWhileUpdating);
    EXPECT_FALSE(button.FindEvent(u"OnClick")->SilentWhileUpdating);
    EXPECT_FALSE(TMTestFont::staticClassInfo().FindEvent(u"OnClick"));
}

// Writes a text through the server's property conversion and reads the property back.
struct KindCase {
    const char *property;
    QByteArray written;
    std::optional<QByteArray> readBack; // nullopt: the write raises
    const char *error = nullptr;        // the message, when it matters
};

TEST_F(RegistryTest, PropertyTextsConvertByKind)
{
    std::unique_ptr<TMComponent> partner(TMTestControl::staticClassInfo().Create(nullptr));
    partner->SetOref(QStringLiteral("77@User.Partner"));
    std::unique_ptr<TMComponent> font(TMTestFont::staticClassInfo().Create(nullptr));
    std::unique_ptr<TMComponent> wrapper(TMTestButton::staticClassInfo().Create(nullptr));
    const QByteArray partnerHandle = QByteArray::number(partner->Handle());

    const KindCase cases[] = {
        {"Left", "15", "15"},
        {"Left", "abc", "0"},
        {"Left", "-3", "-3"},
        {"Counter", "9000000000", "9000000000"},
        {"Counter", "12x", std::nullopt, "'12x' is not a valid integer value"},
        {"Accelerator", "Xyz", "X"},
        {"Accelerator", "", "X"}, // the empty text leaves it
        {"Accelerator", "\xe9", "\xe9"},
        {"Enabled", "false", "False"},
        {"Enabled", "TRUE", "True"},
        {"Enabled", "1", std::nullopt, "Invalid enumeration value"},
        {"Align", "alclient", "alClient"},
        {"Align", "alNowhere", std::nullopt, "Invalid enumeration value"},
        {"MouseButton", "MBRIGHT", "mbRight"},
        {"Shift", strings({"ssCtrl", "ssShift", "bogus"}), strings({"ssShift", "ssCtrl"})},
        {"Shift", "", TCacheList::EncodeEmpty()},
        {"Anchors", TCacheList::EncodeEmpty(), TCacheList::EncodeEmpty()},
        {"Scale", "2.5", "2.5"},
        {"Scale", "0.1", "0.1"},
        {"Scale", "-1E20", "-1E20"},
        {"Scale", "2,5", std::nullopt, "'2,5' is not a valid floating point value"},
        {"Scale", "", std::nullopt},
        {"Caption", "H\xe9 \"x\"", "H\xe9 \"x\""},
        {"Partner", partnerHandle, partnerHandle},
        {"Partner", "0", "0"},
        {"Partner", "999", "0"},
        {"Partner", QByteArray::number(font->Handle()), std::nullopt, "Property Partner cannot hold a TMTestFont"},
        {"PartnerRef", partnerHandle, "77"},
        {"Clicks", "5", "0"}, // read-only: the write is ignored
        {"Name", "Button1", "Button1"},
        {"OnClick", "x", std::nullopt, "Property OnClick has invalid type"},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE((c.property + QByteArray(" <- ") + c.written.toHex()).toStdString());
        const TMPropertyInfo *property = wrapper->classInfo().FindProperty(QString::fromLatin1(c.property));
        ASSERT_NE(property, nullptr);
        if (!c.readBack) {
            try {
                property->SetText(*wrapper, c.written);
                ADD_FAILURE() << "no exception";
            } catch (const KorvelError &e) {
                if (c.error) {
                    EXPECT_EQ(e.message(), QString::fromLatin1(c.error));
                }
            }
            continue;
        }
        property->SetText(*wrapper, c.written);
        EXPECT_EQ(property->GetText(*wrapper), *c.readBack);
    }
    // An object property reads as the handle of the wrapper it holds.
    EXPECT_EQ(wrapper->classInfo().FindProperty(u"Font")->GetText(*wrapper),
              QByteArray::number(static_cast<TMTestControl *>(wrapper.get())->Font()->Handle()));
    EXPECT_THROW(wrapper->classInfo().FindProperty(u"OnClick")->GetText(*wrapper), EVentilException);
}

// Every registered class survives the server's whole repertoire (classwalk.h).
TEST_F(RegistryTest, EveryRegisteredClassSurvivesTheServersWholeRepertoire)
{
    EXPECT_GE(walkEveryRegisteredClass(), 8); // TMComponent and the three example classes, each twice
}

} // namespace
} // namespace rttest
