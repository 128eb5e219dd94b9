#include "testsupport.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

// One record with a field of every kind, opened and in edit mode.
struct TypedRecord {
    KMemoryDataSet ds;
    TypedRecord()
    {
        ds.FieldDefs().Add(QStringLiteral("S"), ftString, 10);
        ds.FieldDefs().Add(QStringLiteral("I"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("Small"), ftSmallint);
        ds.FieldDefs().Add(QStringLiteral("F"), ftFloat);
        ds.FieldDefs().Add(QStringLiteral("C"), ftCurrency);
        ds.FieldDefs().Add(QStringLiteral("B"), ftBoolean);
        ds.FieldDefs().Add(QStringLiteral("D"), ftDate);
        ds.FieldDefs().Add(QStringLiteral("T"), ftTime);
        ds.FieldDefs().Add(QStringLiteral("DT"), ftDateTime);
        ds.FieldDefs().Add(QStringLiteral("M"), ftMemo);
        ds.AppendRow({});
        ds.Open();
        ds.Edit();
    }
    TField *operator[](const char *name) { return ds.FieldByName(QLatin1String(name)); }
};

class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(FOld); }

private:
    QLocale FOld = QLocale();
};

// Text written into a field and what it reads back as text; an empty expectation means the
// text is refused with EConvertError and the previous value stays.
struct TextCase {
    const char *field;
    const char *written;
    const char *readBack;
};

TEST(Fields, TextsConvertStrictlyWhateverTheLocale)
{
    DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    const TextCase cases[] = {
        {"I", "12", "12"}, {"I", " -7 ", "-7"}, {"I", "12x", nullptr}, {"I", "1.5", nullptr},
        {"I", "3000000000", nullptr}, {"Small", "40000", nullptr}, {"Small", "-32768", "-32768"},
        {"F", "2.25", "2.25"}, {"F", "2,25", nullptr}, {"F", "1E-7", "1E-7"}, {"F", "abc", nullptr},
        {"F", "0.1", "0.1"}, {"F", "123456789012345678", "1.23456789012346E17"},
        {"C", "1.23456", "1.2346"}, {"C", "0.00005", "0"}, {"C", "0.00015", "0.0002"}, {"C", "-5", "-5"},
        {"C", "1,5", nullptr},
        {"B", "True", "True"}, {"B", "false", "False"}, {"B", "1", "True"}, {"B", "N", "False"},
        {"B", "maybe", nullptr},
        {"DT", "61000,3600", "61000,3600"}, {"DT", "61000", "61000,0"}, {"DT", "61000,x", nullptr},
        {"DT", "61000,86400", nullptr}, {"DT", "2008-01-05T01:00:00", "61000,3600"},
        {"DT", "yesterday", nullptr}, {"D", "61000,3600", "61000,0"}, {"D", "2008-01-05", "61000,0"},
        {"T", "61000,3600", "21548,3600"}, {"T", "01:00:00", "21548,3600"},
        {"S", "free text", "free text"}, {"M", "line\nline", "line\nline"},
    };
    for (const TextCase &c : cases) {
        TypedRecord r;
        TField *f = r[c.field];
        SCOPED_TRACE(std::string(c.field) + " <- " + c.written);
        if (c.readBack) {
            f->SetAsString(QLatin1String(c.written));
            EXPECT_EQ(f->AsString(), QLatin1String(c.readBack));
        } else {
            f->SetAsString(QStringLiteral("1"));
            const QString before = f->AsString();
            EXPECT_THROW(f->SetAsString(QLatin1String(c.written)), EConvertError);
            EXPECT_EQ(f->AsString(), before);
        }
    }
}

TEST(Fields, FloatsCrossWithADotAndFullValueWhileDisplayFollowsTheLocale)
{
    DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    TypedRecord r;
    r["F"]->SetAsFloat(1234.5);
    EXPECT_EQ(r["F"]->AsString(), QStringLiteral("1234.5"));
    EXPECT_EQ(r["F"]->DisplayText(), QStringLiteral("1234,5"));
    r["F"]->SetAsFloat(1.0 / 3.0);
    EXPECT_EQ(r["F"]->AsFloat(), 1.0 / 3.0);
    EXPECT_EQ(r["F"]->AsString(), QStringLiteral("0.333333333333333"));
    r["S"]->SetAsFloat(0.5);
    EXPECT_EQ(r["S"]->AsString(), QStringLiteral("0.5"));
    EXPECT_EQ(r["S"]->AsFloat(), 0.5);
    r["C"]->SetAsFloat(2.5);
    EXPECT_EQ(r["C"]->DisplayText(), QStringLiteral("2,5"));
    EXPECT_THROW(r["F"]->SetAsFloat(std::nan("")), EConvertError);
}

TEST(Fields, HorologDatesConvertBothWays)
{
    TypedRecord r;
    const TDateTime jan5 = DateTimeFromQt(QDateTime(QDate(2008, 1, 5), QTime(1, 0)));
    r["DT"]->SetAsString(QStringLiteral("61000,3600"));
    EXPECT_DOUBLE_EQ(r["DT"]->AsDateTime(), jan5);
    r["DT"]->SetAsDateTime(36526.0);
    EXPECT_EQ(r["DT"]->AsString(), QStringLiteral("58074,0"));
    r["DT"]->SetAsString(QStringLiteral("58074,43200"));
    EXPECT_DOUBLE_EQ(r["DT"]->AsDateTime(), 36526.5);
    // Before the epoch the fraction still counts forward from midnight.
    r["DT"]->SetAsDateTime(-1.25);
    EXPECT_EQ(r["DT"]->AsString(), QStringLiteral("21547,21600"));
    EXPECT_EQ(dateOfDateTime(r["DT"]->AsDateTime()), QDate(1899, 12, 29));
    // Date and time fields keep their part only.
    r["D"]->SetAsDateTime(jan5);
    EXPECT_DOUBLE_EQ(r["D"]->AsDateTime(), std::trunc(jan5));
    r["T"]->SetAsDateTime(jan5);
    EXPECT_NEAR(r["T"]->AsDateTime(), 1.0 / 24.0, 1e-9); // well below a millisecond
    EXPECT_EQ(r["T"]->AsString(), QStringLiteral("21548,3600"));
    // Qt date-times come in as their calendar values.
    r["DT"]->SetValue(QDateTime(QDate(2008, 1, 5), QTime(1, 0)));
    EXPECT_EQ(r["DT"]->AsString(), QStringLiteral("61000,3600"));
    EXPECT_THROW(r["DT"]->SetAsDateTime(1e300), EConvertError);
}

TEST(Fields, WritesOfEveryTypeSurviveThePost)
{
    TypedRecord r;
    r["B"]->SetAsBoolean(true);
    r["C"]->SetAsCurrency(Currency::fromString(QStringLiteral("12.3456")));
    r["D"]->SetAsDateTime(36526.0);
    r["DT"]->SetAsDateTime(36526.5);
    r["M"]->SetAsBytes(QByteArray("a\0\xff", 3));
    r["I"]->SetAsBoolean(true);
    r["Small"]->SetAsFloat(2.5); // halves go to the even neighbour
    r["F"]->SetAsCurrency(Currency::fromScaled(15));
    ASSERT_TRUE(r.ds.Post());
    r.ds.Close();
    r.ds.Open();
    EXPECT_TRUE(r["B"]->AsBoolean());
    EXPECT_EQ(r["C"]->AsCurrency().scaled(), 123456);
    EXPECT_EQ(r["C"]->AsString(), QStringLiteral("12.3456"));
    EXPECT_DOUBLE_EQ(r["D"]->AsDateTime(), 36526.0);
    EXPECT_DOUBLE_EQ(r["DT"]->AsDateTime(), 36526.5);
    EXPECT_EQ(r["M"]->AsBytes(), QByteArray("a\0\xff", 3));
    EXPECT_EQ(r["M"]->AsString(), QStringLiteral("a") + QChar(0) + QChar(0xff));
    EXPECT_EQ(r["I"]->AsInteger(), 1);
    EXPECT_EQ(r["Small"]->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(r["F"]->AsFloat(), 0.0015);
    EXPECT_FALSE(r["S"]->IsNull() && r["B"]->IsNull());
    EXPECT_TRUE(r["S"]->IsNull());
}

TEST(Fields, ImpossibleConversionsRaiseAndNullsReadAsZero)
{
    TypedRecord r;
    EXPECT_EQ(r["I"]->AsInteger(), 0);
    EXPECT_EQ(r["DT"]->AsString(), QString());
    EXPECT_FALSE(r["B"]->AsBoolean());
    r["B"]->SetAsBoolean(true);
    EXPECT_THROW(r["B"]->AsDateTime(), EConvertError);
    EXPECT_THROW(r["B"]->SetAsFloat(1.0), EConvertError);
    EXPECT_THROW(r["D"]->SetAsBoolean(true), EConvertError);
    r["S"]->SetAsString(QStringLiteral("abc"));
    EXPECT_THROW(r["S"]->AsInteger(), EConvertError);
    EXPECT_THROW(r["M"]->SetAsString(QStringLiteral("\u20ac")), EConvertError);
    r["I"]->SetAsInteger(5);
    r["I"]->Clear();
    EXPECT_TRUE(r["I"]->IsNull());
    r["I"]->SetAsString(QString());
    EXPECT_TRUE(r["I"]->IsNull());
}

TEST(Fields, DefinitionsMakeFieldsOfTheirTypeAndBindDeclaredOnes)
{
    KMemoryDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("Code"), ftString, 8, true);
    ds.FieldDefs().Add(QStringLiteral("Qty"), ftSmallint);
    ds.FieldDefs().Add(QStringLiteral("When"), ftDate);
    ds.FieldDefs().Add(QStringLiteral("Flag"), ftBoolean);
    ds.FieldDefs().Add(QStringLiteral("Notes"), ftMemo);
    EXPECT_THROW(ds.FieldDefs().Add(QStringLiteral("qty"), ftInteger), EDatabaseError);
    ds.Open();
    ASSERT_EQ(ds.FieldCount(), 5);
    EXPECT_NE(dynamic_cast<TStringField *>(ds.Fields()[0]), nullptr);
    EXPECT_NE(dynamic_cast<TSmallintField *>(ds.Fields()[1]), nullptr);
    EXPECT_NE(dynamic_cast<TDateField *>(ds.Fields()[2]), nullptr);
    EXPECT_NE(dynamic_cast<TBooleanField *>(ds.Fields()[3]), nullptr);
    EXPECT_NE(dynamic_cast<TMemoField *>(ds.Fields()[4]), nullptr);
    TField *code = ds.FieldByName(QStringLiteral("CODE"));
    EXPECT_EQ(code->FieldNo(), 1);
    EXPECT_EQ(code->Size(), 8);
    EXPECT_TRUE(code->Required());
    EXPECT_EQ(code->DisplayWidth(), 8);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Qty"))->Index(), 1);
    EXPECT_EQ(ds.FindField(QStringLiteral("missing")), nullptr);
    EXPECT_THROW(ds.FieldByName(QStringLiteral("missing")), EDatabaseError);
    ds.Close();

    // Fields declared by the program are kept and bound by name; one without a definition
    // makes the open fail and leaves the data set closed.
    auto qty = std::make_unique<TSmallintField>();
    qty->SetFieldName(QStringLiteral("Qty"));
    qty->SetDisplayLabel(QStringLiteral("Quantity"));
    TField *declared = ds.Fields().Add(std::move(qty));
    ds.AppendRow({QStringLiteral("A"), 4});
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_EQ(declared->FieldNo(), 2);
    EXPECT_EQ(declared->AsInteger(), 4);
    EXPECT_EQ(declared->DisplayLabel(), QStringLiteral("Quantity"));
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 1);
    auto stray = std::make_unique<TStringField>();
    stray->SetFieldName(QStringLiteral("Nowhere"));
    ds.Fields().Add(std::move(stray));
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
}

TEST(Fields, CalculatedAndLookupFieldsFollowTheRecord)
{
    KMemoryDataSet units;
    units.FieldDefs().Add(QStringLiteral("Code"), ftString);
    units.FieldDefs().Add(QStringLiteral("Title"), ftString);
    units.AppendRow({QStringLiteral("kg"), QStringLiteral("Kilogram")});
    units.AppendRow({QStringLiteral("m"), QStringLiteral("Metre")});
    units.Open();

    KMemoryDataSet lines;
    lines.FieldDefs().Add(QStringLiteral("Qty"), ftInteger);
    lines.FieldDefs().Add(QStringLiteral("Price"), ftFloat);
    lines.FieldDefs().Add(QStringLiteral("Unit"), ftString);
    lines.AppendRow({2, 1.5, QStringLiteral("m")});
    lines.AppendRow({3, 2.0, QStringLiteral("kg")});
    for (const char *name : {"Qty", "Price", "Unit"}) {
        auto f = createFieldOfType(lines.FieldDefs().Find(QLatin1String(name))->DataType());
        f->SetFieldName(QLatin1String(name));
        lines.Fields().Add(std::move(f));
    }
    auto total = std::make_unique<TFloatField>();
    total->SetFieldName(QStringLiteral("Total"));
    total->SetFieldKind(fkCalculated);
    lines.Fields().Add(std::move(total));
    auto unitTitle = std::make_unique<TStringField>();
    unitTitle->SetFieldName(QStringLiteral("UnitTitle"));
    unitTitle->SetFieldKind(fkLookup);
    unitTitle->SetLookupDataSet(&units);
    unitTitle->SetKeyFields(QStringLiteral("Unit"));
    unitTitle->SetLookupKeyFields(QStringLiteral("Code"));
    unitTitle->SetLookupResultField(QStringLiteral("Title"));
    lines.Fields().Add(std::move(unitTitle));
    QList<TDataSetState> statesSeen;
    lines.OnCalcFields = [&statesSeen](TDataSet &ds) {
        statesSeen.append(ds.State());
        ds.FieldByName(QStringLiteral("Total"))->SetAsFloat(ds.FieldByName(QStringLiteral("Qty"))->AsInteger()
                                                            * ds.FieldByName(QStringLiteral("Price"))->AsFloat());
    };
    lines.Open();
    TField *totalField = lines.FieldByName(QStringLiteral("Total"));
    EXPECT_DOUBLE_EQ(totalField->AsFloat(), 3.0);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("UnitTitle"))->AsString(), QStringLiteral("Metre"));
    lines.Next();
    EXPECT_DOUBLE_EQ(totalField->AsFloat(), 6.0);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("UnitTitle"))->AsString(), QStringLiteral("Kilogram"));
    // Editing recalculates at once.
    lines.Edit();
    lines.FieldByName(QStringLiteral("Qty"))->SetAsInteger(10);
    lines.FieldByName(QStringLiteral("Unit"))->SetAsString(QStringLiteral("m"));
    EXPECT_DOUBLE_EQ(totalField->AsFloat(), 20.0);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("UnitTitle"))->AsString(), QStringLiteral("Metre"));
    lines.Cancel();
    EXPECT_DOUBLE_EQ(totalField->AsFloat(), 6.0);
    EXPECT_FALSE(statesSeen.isEmpty());
    EXPECT_EQ(statesSeen.count(dsCalcFields), statesSeen.size());
    EXPECT_EQ(lines.State(), dsBrowse);
    // Calculated fields cannot be written outside the calculation's data fields.
    lines.OnCalcFields = [](TDataSet &ds) { ds.FieldByName(QStringLiteral("Qty"))->SetAsInteger(1); };
    EXPECT_THROW(lines.First(), EDatabaseError);
    EXPECT_EQ(lines.State(), dsBrowse);
    lines.OnCalcFields = nullptr;
    lines.Close();
}

TEST(Fields, DisplayTextsFollowTheLocaleAndEvents)
{
    DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    TypedRecord r;
    r["D"]->SetAsString(QStringLiteral("61000,0"));
    EXPECT_EQ(r["D"]->DisplayText(), QLocale().toString(QDate(2008, 1, 5), QLocale::ShortFormat));
    r["B"]->SetAsBoolean(false);
    EXPECT_EQ(r["B"]->DisplayText(), QStringLiteral("False"));
    static_cast<TBooleanField *>(r["B"])->SetDisplayValues(QStringLiteral("Yes;No"));
    EXPECT_EQ(r["B"]->DisplayText(), QStringLiteral("No"));
    EXPECT_EQ(r["B"]->AsString(), QStringLiteral("False"));
    r["M"]->SetAsString(QStringLiteral("notes"));
    EXPECT_EQ(r["M"]->DisplayText(), QStringLiteral("(Memo)"));
    r["S"]->OnGetText = [](TField &f, QString &text, bool display) {
        if (display)
            text = QStringLiteral("<") + f.AsString() + QStringLiteral(">");
    };
    r["S"]->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(r["S"]->DisplayText(), QStringLiteral("<x>"));
    EXPECT_EQ(r["S"]->Text(), QStringLiteral("x"));
    EXPECT_EQ(r["S"]->DisplayLabel(), QStringLiteral("S"));
}

} // namespace
