/*
 * Turns a list of property descriptions into a form's component tree and the code lines that load
 * and save its values. BuildForm starts from empty state, takes the width from the widest field,
 * then places fields and groups from top to bottom. Each placement returns the space it took,
 * which gives the next position. Component names, tab order and the two code lists are shared
 * state that grows in the order of placement. The form's own buttons come last and can enlarge the
 * client area, so its size is written after them.
 */
#include "ide/formwizard/wizardlayout.h"

#include "core/vregistry.h"
#include "ide/designer/dfmanalyzer.h" // IsDesignIdentifier

#include <QFont>
#include <QFontMetrics>

#include <algorithm>

namespace wizardlayout_p {
namespace {

FormValue num(qint64 n) { return FormValue::integerValue(n); }
FormValue str(const QString &s) { return FormValue::stringValue(s); }
FormValue ident(const char *s) { return FormValue::identifier(QLatin1String(s)); }

// The generated lines reach the edited object under this name: a property with the path
// Home.Street becomes ObjectRef.Home.Street.
const QString kObject = QStringLiteral("ObjectRef");
// The button grid's column delimiter as the component has it unless changed.
const QString kGridDelimiter = QStringLiteral("~");

int readInt(const TVRegistry &settings, const char *name, int fallback)
{
    // toInt reports failure for a missing value as well as for text that is no number, so both end
    // in the fallback. The text "1" gives 1.
    bool ok = false;
    const int value = settings.Get(QLatin1String(name), TWizardOptions::SubKey()).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace
} // namespace wizardlayout_p

// ---- Options ------------------------------------------------------------------------------------

void TWizardOptions::Load(const TVRegistry &settings)
{
    using wizardlayout_p::readInt;
    // A fresh object holds the defaults, so a missing setting resets its option and doesn't keep
    // what this object held before.
    const TWizardOptions d;
    LabelPlacement = readInt(settings, "LabelPlacement", d.LabelPlacement);
    FieldsPlacement = readInt(settings, "FieldsPlacement", d.FieldsPlacement);
    LabelColor = readInt(settings, "LabelColor", d.LabelColor);
    ListControl = readInt(settings, "ListControl", d.ListControl);
    const QVariant lb = settings.Get(QStringLiteral("LBCaptions"), SubKey());
    // Captions count as set even when empty, which means no buttons. Only a missing entry brings
    // back the default captions.
    LBCaptions = lb.isValid() ? lb.toString() : d.LBCaptions;
    LBVPosition = readInt(settings, "LBVPosition", d.LBVPosition);
    LBHPosition = readInt(settings, "LBHPosition", d.LBHPosition);
    const QVariant mb = settings.Get(QStringLiteral("MBCaptions"), SubKey());
    MBCaptions = mb.isValid() ? mb.toString() : d.MBCaptions;
    MBPosition = readInt(settings, "MBPosition", d.MBPosition);
    const QVariant booleans = settings.Get(QStringLiteral("BooleanFields"), SubKey());
    // An empty text would convert to false, so it is treated as missing and gives the default. "0"
    // and "false" do convert to false.
    BooleanFields = booleans.isValid() && !booleans.toString().isEmpty() ? booleans.toBool() : d.BooleanFields;
}

void TWizardOptions::Save(TVRegistry &settings) const
{
    settings.Set(QStringLiteral("LabelPlacement"), LabelPlacement, SubKey());
    settings.Set(QStringLiteral("FieldsPlacement"), FieldsPlacement, SubKey());
    settings.Set(QStringLiteral("LabelColor"), LabelColor, SubKey());
    settings.Set(QStringLiteral("ListControl"), ListControl, SubKey());
    settings.Set(QStringLiteral("LBCaptions"), LBCaptions, SubKey());
    settings.Set(QStringLiteral("LBVPosition"), LBVPosition, SubKey());
    settings.Set(QStringLiteral("LBHPosition"), LBHPosition, SubKey());
    settings.Set(QStringLiteral("MBCaptions"), MBCaptions, SubKey());
    settings.Set(QStringLiteral("MBPosition"), MBPosition, SubKey());
    settings.Set(QStringLiteral("BooleanFields"), BooleanFields, SubKey());
}

QStringList SplitWizardCaptions(const QString &text)
{
    // Splitting an empty string would give one empty entry, and so one button without a caption.
    // Entries aren't trimmed, and an empty one in the middle is kept: "Add,,Delete" gives three.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

// ---- Metrics ------------------------------------------------------------------------------------

TFontWizardMetrics::TFontWizardMetrics(const QFont &font)
{
    const QFontMetrics metrics(font);
    FHeight = metrics.height();
    FWidth = [metrics](const QString &text) { return metrics.horizontalAdvance(text); };
}

int TFontWizardMetrics::TextWidth(const QString &text) const { return FWidth(text); }
int TFontWizardMetrics::TextHeight() const { return FHeight; }

// ---- The builder ----------------------------------------------------------------------------------

TWizardBuilder::TWizardBuilder(const IWizardMetrics &metrics, TWizardOptions options)
    : FMetrics(metrics), FOptions(std::move(options))
{
}

// Keep this in step with the widths that placeField and, for groups with columns, placeGroup
// return: BuildForm sizes the form and decides on wrapping with it before placing anything.
// Columns of 100 and 80 give 210. A label 24 wide beside an edit of 100 gives 24 + 100 + 8 = 132;
// with the label above, the wider of the two counts, so 100.
int TWizardBuilder::FieldWidth(const TPropData &field) const
{
    if (field.IsGroup && !field.SubFields.isEmpty()) {
        int sum = 0;
        for (const auto &sub : field.SubFields)
            sum += sub->DisplayWidth;
        return sum + 30;
    }
    const int text = FMetrics.TextWidth(field.DisplayName);
    if (FOptions.LabelPlacement == 1)
        return std::max(field.DisplayWidth, text);
    return text + field.DisplayWidth + 8;
}

FormObject TWizardBuilder::BuildForm(const TPropDataList &fields, const QString &caption)
{
    using namespace wizardlayout_p;
    // What an earlier build left is dropped, so one builder can make several forms, each with
    // names, numbering and tab order starting over.
    FLoadCode.clear();
    FSaveCode.clear();
    FNames.clear();
    FButtonCounter = FLabelCounter = FEditCounter = FComboCounter = 1;
    FListBoxCounter = FListViewCounter = FGridCounter = 1;
    FTabOrder = 0;

    FormObject form;
    form.name = QStringLiteral("DesignForm");
    form.className = QStringLiteral("TDesignForm");

    int widest = 0;
    for (const auto &field : fields)
        widest = std::max(widest, FieldWidth(*field));
    // A widest field of 250 gives the minimum of 300. One of 400 gives 410, which leaves 5 pixels
    // on either side.
    FClientWidth = widest + 20 < 300 ? 300 : widest + 10;
    FClientHeight = 200;

    int x = 5;
    int y = 5;
    Extent last;
    bool lastWasGroup = false;
    for (const auto &field : fields) {
        if (field->IsGroup) {
            // A group closes the row before it. At the top of the form, or right after another
            // group, last has no height and only the gap of 4 is added.
            y += last.height + 4;
            const Extent e = placeGroup(form, *field, 5, y);
            y += e.height + 4;
            x = 5;
            // The group's rows are behind y already: the next row starts right below it.
            last = Extent();
            lastWasGroup = true;
            continue;
        }
        lastWasGroup = false;
        if (x == 5) {
            last = placeField(form, *field, 5, y);
            x += last.width + 16;
        } else if (FOptions.FieldsPlacement == 1) {
            y += last.height + 4;
            last = placeField(form, *field, 5, y);
            x = last.width + 21;
        } else if (FieldWidth(*field) + x + 16 < FClientWidth) {
            // The test above leaves room for the gap: with a client width of 300 and x at 153, a
            // field of 130 still fits (299), while one of 131 starts a new row.
            last = placeField(form, *field, x, y);
            x += last.width + 16;
        } else {
            // The last field's height serves for the whole row, because placeField returns the
            // same height for each field under one label setting.
            y += last.height + 4;
            last = placeField(form, *field, 5, y);
            x = last.width + 21;
        }
    }
    // After a group y already lies below it, so only a row of fields still needs its height added.
    // The result is also the top of the form's buttons when they go at the bottom.
    FClientHeight = lastWasGroup || fields.isEmpty() ? y + 4 : y + last.height + 4;
    addFormButtons(form);

    FormObject head;
    head.name = form.name;
    head.className = form.className;
    head.setProperty(QStringLiteral("Left"), num(0));
    head.setProperty(QStringLiteral("Top"), num(0));
    head.setProperty(QStringLiteral("BorderStyle"), ident("bsDialog"));
    head.setProperty(QStringLiteral("Caption"), str(caption));
    head.setProperty(QStringLiteral("ClientHeight"), num(FClientHeight));
    head.setProperty(QStringLiteral("ClientWidth"), num(FClientWidth));
    head.setProperty(QStringLiteral("Position"), ident("poScreenCenter"));
    head.children = std::move(form.children);

    FLoadCode.append(QStringLiteral(" q"));
    FSaveCode.append(QStringLiteral(" q"));
    return head;
}

void TWizardBuilder::setBounds(FormObject &component, int left, int top, int width, int height)
{
    using wizardlayout_p::num;
    component.setProperty(QStringLiteral("Left"), num(left));
    component.setProperty(QStringLiteral("Top"), num(top));
    component.setProperty(QStringLiteral("Width"), num(width));
    component.setProperty(QStringLiteral("Height"), num(height));
}

// Prefers the given name and falls back to a numbered one when it is no identifier or is already
// taken, compared without regard to case. With two lists that both have an Add button, the first
// gets btnAdd and the second Button1. The returned reference points into form.children and holds
// only until another component is added.
FormObject &TWizardBuilder::addComponent(FormObject &form, const QString &className, const QString &name,
                                         const QString &fallback, int &counter)
{
    QString chosen = name;
    if (!IsDesignIdentifier(chosen) || FNames.contains(chosen.toLower())) {
        do {
            chosen = fallback.arg(counter++);
        } while (FNames.contains(chosen.toLower()));
    }
    FNames.insert(chosen.toLower());
    FormObject component;
    component.name = chosen;
    component.className = className;
    form.children.push_back(std::move(component));
    return form.children.back();
}

FormObject &TWizardBuilder::addLabel(FormObject &form, const TPropData &field, int x, int y)
{
    using namespace wizardlayout_p;
    FormObject &label = addComponent(form, QStringLiteral("CLabel"), QStringLiteral("lbl") + field.PropertyName,
                                     QStringLiteral("Label%1"), FLabelCounter);
    setBounds(label, x, y, FMetrics.TextWidth(field.DisplayName), labelHeight());
    label.setProperty(QStringLiteral("Caption"), str(field.DisplayName));
    if (FOptions.LabelColor != 0) {
        label.setProperty(QStringLiteral("Font.Color"), num(FOptions.LabelColor));
        label.setProperty(QStringLiteral("ParentFont"), ident("False"));
    }
    return label;
}

TWizardBuilder::Extent TWizardBuilder::placeField(FormObject &form, const TPropData &field, int x, int y)
{
    using namespace wizardlayout_p;
    const bool top = FOptions.LabelPlacement == 1;
    const int labelWidth = FMetrics.TextWidth(field.DisplayName);
    addLabel(form, field, x, top ? y : y + 4);
    // With x = 5, a label 24 wide and an edit of 100 beside it, the edit starts at 5 + 24 + 8 = 37
    // and the returned width is 37 + 100 - 5 = 132. With the label above, the edit keeps x and
    // moves down by the label's height plus 1.
    const int editLeft = top ? x : x + labelWidth + 8;
    const int editTop = top ? y + labelHeight() + 1 : y;
    const QString O = kObject;
    const QString &P = field.Path;
    if (field.IsLookup) {
        FormObject &combo = addComponent(form, QStringLiteral("CComboBox"), QStringLiteral("cmb") + field.PropertyName,
                                         QStringLiteral("ComboBox%1"), FComboCounter);
        setBounds(combo, editLeft, editTop, field.DisplayWidth, EditHeight);
        combo.setProperty(QStringLiteral("Style"), ident("csDropDownList"));
        combo.setProperty(QStringLiteral("TabOrder"), num(FTabOrder++));
        combo.setProperty(QStringLiteral("Query.QueryClass"), str(field.Lookup.QueryClass));
        combo.setProperty(QStringLiteral("Query.QueryName"), str(field.Lookup.QueryName));
        combo.setProperty(QStringLiteral("Query.QueryFields"), str(field.Lookup.QueryFields));
        combo.setProperty(QStringLiteral("Query.IdField"), str(field.Lookup.IdField));
        const QString C = combo.name;
        FLoadCode.append(QStringLiteral(" ;TODO: Insert query parameters if necessary"));
        // The query has to run before the ItemIndex line that follows, which looks up the current
        // value among the items.
        FLoadCode.append(QStringLiteral(" d ..%1.ExecuteQuery()").arg(C));
        if (field.IsReference) {
            FLoadCode.append(QStringLiteral(" n tmpOref"));
            // arg() replaces only markers such as %1, so %OpenId stays as it is. The three values
            // go in together, so a percent sign inside a class name isn't taken for a marker.
            FLoadCode.append(QStringLiteral(" s tmpOref=##class(%1).%OpenId(%2.%3)").arg(field.RefClassName, O, P));
            FLoadCode.append(QStringLiteral(" s ..%1.ItemIndex=..%1.Items.IndexOfObject(%2.%3)").arg(C, O, P));
            FSaveCode.append(QStringLiteral(" s %1.%2=..%3.Items.GetObjects(..%3.ItemIndex)").arg(O, P, C));
        } else {
            FLoadCode.append(QStringLiteral(" s ..%1.ItemIndex=..%1.Items.IndexOf(%2.%3)").arg(C, O, P));
            FSaveCode.append(QStringLiteral(" s %1.%2=..%3.Text").arg(O, P, C));
        }
    } else {
        FormObject &edit = addComponent(form, QStringLiteral("CEdit"), QStringLiteral("edt") + field.PropertyName,
                                        QStringLiteral("Edit%1"), FEditCounter);
        setBounds(edit, editLeft, editTop, field.DisplayWidth, EditHeight);
        edit.setProperty(QStringLiteral("TabOrder"), num(FTabOrder++));
        const QString C = edit.name;
        if (field.IsReference) {
            FLoadCode.append(QStringLiteral(" n tmpOref"));
            FLoadCode.append(QStringLiteral(" s tmpOref=##class(%1).%OpenId(%2.%3)").arg(field.RefClassName, O, P));
            // The edit shows one property of the referenced object. No save line is added, so
            // saving leaves the reference as it was.
            FLoadCode.append(QStringLiteral(" s ..%1.Text=tmpOref.%2").arg(C, field.RefFieldName));
        } else {
            FLoadCode.append(QStringLiteral(" s ..%1.Text=%2.%3").arg(C, O, P));
            FSaveCode.append(QStringLiteral(" s %1.%2=..%3.Text").arg(O, P, C));
        }
    }
    if (top)
        return {std::max(field.DisplayWidth, labelWidth), labelHeight() + EditHeight + 1};
    return {editLeft + field.DisplayWidth - x, EditHeight};
}

TWizardBuilder::Extent TWizardBuilder::placeGroup(FormObject &form, const TPropData &field, int x, int y)
{
    using namespace wizardlayout_p;
    const QString O = kObject;
    const QString &G = field.Path;
    // The loop and the command appended to it must share one line, as the generated FOR repeats
    // only what follows on its own line. NextItem starts as "" to reach the first key, and an
    // empty result from Next ends the loop.
    const QString loop = QStringLiteral(" f  s NextItem=%1.%2.Next(NextItem) q:NextItem=\"\"  ").arg(O, G);
    // A group without columns is a plain list with its label above. One with columns, further
    // down, gets no label. Neither adds save lines.
    if (field.SubFields.isEmpty()) {
        addLabel(form, field, x, y);
        const int labelWidth = FMetrics.TextWidth(field.DisplayName);
        FormObject &list = addComponent(form, QStringLiteral("CListBox"), QStringLiteral("lb") + field.PropertyName,
                                        QStringLiteral("ListBox%1"), FListBoxCounter);
        QRect rect(x, y + labelHeight() + 1, field.DisplayWidth, ListHeight);
        list.setProperty(QStringLiteral("TabOrder"), num(FTabOrder++));
        const QString C = list.name;
        // The control is referred to by index: adding buttons may move the form's children.
        const size_t at = form.children.size() - 1;
        // Plain lists get their buttons below, on the right, whatever the options say.
        const bool made = addListButtons(form, rect, false, false);
        setBounds(form.children[at], rect.left(), rect.top(), rect.width(), rect.height());
        FLoadCode.append(QStringLiteral(" d ..%1.Items.Clear()").arg(C));
        FLoadCode.append(QStringLiteral(" n NextItem s NextItem=\"\""));
        FLoadCode.append(loop + QStringLiteral("d ..%1.Items.AddObject(%2.%3.GetAt(NextItem),NextItem)").arg(C, O, G));
        return {std::max(field.DisplayWidth, labelWidth), labelHeight() + ListHeight + (made ? 30 : 0)};
    }
    QStringList columns;
    int width = 30;
    std::vector<FormCollectionItem> items;
    for (const auto &sub : field.SubFields) {
        columns.append(QStringLiteral("%1.%2.GetAt(NextItem).%3").arg(O, G, sub->Path));
        width += sub->DisplayWidth;
        FormCollectionItem item;
        item.properties.push_back({QStringLiteral("Caption"), str(sub->DisplayName)});
        item.properties.push_back({QStringLiteral("Width"), num(sub->DisplayWidth)});
        items.push_back(std::move(item));
    }
    FormValue columnValue = FormValue::emptyCollection();
    columnValue.collection = std::move(items);
    const bool listView = FOptions.ListControl == 1;
    FormObject &control = listView
        ? addComponent(form, QStringLiteral("CListView"), QStringLiteral("lst") + field.PropertyName,
                       QStringLiteral("ListView%1"), FListViewCounter)
        : addComponent(form, QStringLiteral("CButtonGrid"), QStringLiteral("bgr") + field.PropertyName,
                       QStringLiteral("ButtonGrid%1"), FGridCounter);
    control.setProperty(QStringLiteral("Columns"), columnValue);
    if (listView)
        control.setProperty(QStringLiteral("ViewStyle"), ident("vsReport"));
    control.setProperty(QStringLiteral("TabOrder"), num(FTabOrder++));
    const QString C = control.name;
    const size_t at = form.children.size() - 1;
    QRect rect(x, y, width, ListHeight);
    // rect is passed by reference: with buttons on top it comes back 29 lower, so the control's
    // bounds are set only afterwards.
    const bool made = addListButtons(form, rect, FOptions.LBVPosition == 1, FOptions.LBHPosition == 0);
    setBounds(form.children[at], rect.left(), rect.top(), rect.width(), rect.height());
    if (listView) {
        FLoadCode.append(QStringLiteral(" d ..%1.Items.BeginUpdate()").arg(C));
        FLoadCode.append(QStringLiteral(" d ..%1.Items.Clear()").arg(C));
        FLoadCode.append(QStringLiteral(" n NextItem s NextItem=\"\""));
        const QString rest = QStringList(columns.mid(1)).join(QLatin1Char(','));
        // The first column is passed on its own and the others as a list, which is empty for a
        // single column. first() is allowed because SubFields isn't empty here.
        FLoadCode.append(loop + QStringLiteral("d ..%1.Items.AddItem(%2,-1,NextItem,$lb(%3))").arg(C, columns.first(), rest));
        FLoadCode.append(QStringLiteral(" d ..%1.Items.EndUpdate()").arg(C));
    } else {
        FLoadCode.append(QStringLiteral(" d ..%1.BeginUpdate()").arg(C));
        FLoadCode.append(QStringLiteral(" d ..%1.ClearGrid()").arg(C));
        FLoadCode.append(QStringLiteral(" n NextItem s NextItem=\"\""));
        // Joins the columns into one expression, for two of them first_"~"_second, so a row
        // reaches the grid as a single delimited string.
        const QString row = columns.join(QStringLiteral("_\"%1\"_").arg(kGridDelimiter));
        FLoadCode.append(loop + QStringLiteral("d ..%1.AddObject(%2,NextItem)").arg(C, row));
        FLoadCode.append(QStringLiteral(" d ..%1.EndUpdate()").arg(C));
    }
    return {width, ListHeight + (made ? 29 : 0)};
}

bool TWizardBuilder::addListButtons(FormObject &form, QRect &rect, bool top, bool left)
{
    const QStringList captions = SplitWizardCaptions(FOptions.LBCaptions);
    const int n = int(captions.size());
    if (n == 0)
        return false;
    int buttonTop;
    if (top) {
        buttonTop = rect.top();
        rect.moveTop(rect.top() + 29);
    } else {
        buttonTop = rect.top() + rect.height() + 4;
    }
    // n buttons have n - 1 gaps of 4, hence the + 4 at the end. The row ends at the right edge
    // only while the step of 79 below equals ButtonWidth plus 4, so change them together.
    const int start = left ? rect.left() : rect.left() + rect.width() - n * ButtonWidth - n * 4 + 4;
    for (int i = 0; i < n; ++i) {
        FormObject &button = addComponent(form, QStringLiteral("CButton"), QStringLiteral("btn") + captions.at(i),
                                          QStringLiteral("Button%1"), FButtonCounter);
        setBounds(button, start + i * 79, buttonTop, ButtonWidth, ButtonHeight);
        button.setProperty(QStringLiteral("Caption"), FormValue::stringValue(captions.at(i)));
        button.setProperty(QStringLiteral("TabOrder"), FormValue::integerValue(FTabOrder++));
    }
    return true;
}

void TWizardBuilder::addFormButtons(FormObject &form)
{
    const QStringList captions = SplitWizardCaptions(FOptions.MBCaptions);
    const int n = int(captions.size());
    if (n == 0)
        return;
    const bool bottom = FOptions.MBPosition == 0;
    // The same sum as for list buttons, with the row ending 5 pixels short of the client width.
    const int start = (FClientWidth - 5) - n * ButtonWidth - n * 4 + 4;
    const int rightLeft = FClientWidth + 10;
    for (int i = 0; i < n; ++i) {
        FormObject &button = addComponent(form, QStringLiteral("CButton"), QStringLiteral("btn") + captions.at(i),
                                          QStringLiteral("Button%1"), FButtonCounter);
        if (bottom)
            setBounds(button, start + i * 79, FClientHeight, ButtonWidth, ButtonHeight);
        else
            setBounds(button, rightLeft, 5 + i * 29, ButtonWidth, ButtonHeight);
        button.setProperty(QStringLiteral("Caption"), FormValue::stringValue(captions.at(i)));
        button.setProperty(QStringLiteral("TabOrder"), FormValue::integerValue(FTabOrder++));
    }
    if (bottom)
        FClientHeight += 2 * ButtonHeight;
    else
        FClientWidth += ButtonWidth + 5;
}
