// The form-to-class generator against expected output kept as files: a table of small designs,
// each generated into a class offline (no server behind it), the members it writes printed in
// one text and compared with golden/<name>.<variant>.txt byte for byte.
//
// KORVEL_UPDATE_GOLDEN=1 writes the files anew instead of comparing; every change to them is
// reviewed line by line against the generator's rules before it is committed.

#include "ide/designer/dfmanalyzer.h"
#include "ide/designer/tests/designertesting.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString goldenDir() { return QStringLiteral(KORVEL_DESIGNER_GOLDEN_DIR); }

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void prepareGoldenClass(TCacheClass &cls, const QString &name, int majorVersion)
{
    designertest::prepareOffline(cls, name, majorVersion);
}

QByteArray describe(const TCacheClass &cls, const TDFMAnalyzer &a)
{
    QByteArray out;
    for (const TCacheMethod &m : cls.Methods) {
        if (m.Name.startsWith(QLatin1String("DesignDefinition")))
            continue;
        out += "== method " + m.Name.toLatin1() + " (" + m.FormalSpec.toLatin1() + ") " + m.ReturnType.toLatin1()
               + (m.PublicList.isEmpty() ? QByteArray() : " public " + m.PublicList.toLatin1()) + "\n";
        for (const QString &line : m.Implementation)
            out += line.toLatin1() + "\n";
    }
    for (const TCacheProperty &p : cls.Properties) {
        out += "== property " + p.Name.toLatin1() + ": " + p.Type.toLatin1() + " collection "
               + QByteArray::number(p.Collection) + (p.MultiDimensional ? " multidimensional" : "")
               + (p.InitialExpression.isEmpty() ? QByteArray() : " initial " + p.InitialExpression.toLatin1()) + "\n";
    }
    for (const TStreamItem &r : cls.Resources)
        out += "== resource " + r.Name.toLatin1() + " " + QByteArray::number(r.StartPos) + ".."
               + QByteArray::number(r.EndPos) + " " + QByteArray::number(r.Data.size()) + " bytes\n";
    for (const TDFMWarning &w : a.Warnings())
        out += "== warning " + w.Text.toLatin1() + " [" + w.MethodName.toLatin1() + "]\n";
    return out;
}

struct GoldenCase {
    const char *design;
    bool optimized;
    bool warn;
    int majorVersion;
};

class GeneratorGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GeneratorGolden, GeneratedMembersMatchTheExpectedText)
{
    const GoldenCase c = GetParam();
    const QByteArray design = readFile(goldenDir() + QLatin1Char('/') + QLatin1String(c.design) + QLatin1String(".dfm"));
    ASSERT_FALSE(design.isEmpty()) << c.design;
    TCacheClass cls;
    prepareGoldenClass(cls, QStringLiteral("Test.") + QLatin1String(c.design), c.majorVersion);
    cls.SetDesignBytes(design);
    TDFMAnalyzer a(design, true, c.optimized);
    a.GenerateFormCode(cls, c.warn);
    const QByteArray actual = describe(cls, a);

    const QString variant = QStringLiteral("%1%2.v%3").arg(QLatin1String(c.optimized ? "optimized" : "plain"),
                                                           QLatin1String(c.warn ? ".warn" : ""))
                                .arg(c.majorVersion);
    const QString expectedPath = goldenDir() + QLatin1Char('/') + QLatin1String(c.design) + QLatin1Char('.') + variant + QLatin1String(".txt");
    if (qEnvironmentVariableIntValue("KORVEL_UPDATE_GOLDEN") == 1) {
        QFile f(expectedPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual);
        return;
    }
    const QByteArray expected = readFile(expectedPath);
    ASSERT_FALSE(expected.isEmpty()) << expectedPath.toStdString();
    EXPECT_EQ(actual.toStdString(), expected.toStdString());

    // A second run on the same design changes nothing.
    TDFMAnalyzer again(design, true, c.optimized);
    again.GenerateFormCode(cls, c.warn);
    EXPECT_EQ(describe(cls, again).toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Designs, GeneratorGolden,
                         ::testing::Values(GoldenCase{"nocomponents", false, false, 5},
                                           GoldenCase{"nocomponents", true, false, 3},
                                           GoldenCase{"static", false, false, 5},
                                           GoldenCase{"static", true, false, 5},
                                           GoldenCase{"menus", false, true, 5},
                                           GoldenCase{"menus", true, false, 5},
                                           GoldenCase{"colours", false, true, 5},
                                           GoldenCase{"lists", false, true, 5}),
                         [](const ::testing::TestParamInfo<GoldenCase> &info) {
                             return std::string(info.param.design) + (info.param.optimized ? "Optimized" : "Plain")
                                    + (info.param.warn ? "Warn" : "") + "V" + std::to_string(info.param.majorVersion);
                         });

} // namespace
