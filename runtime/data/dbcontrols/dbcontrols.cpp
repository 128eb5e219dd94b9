#include "runtime/data/dbcontrols/dbcontrols.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace dbcontrols_p {
namespace {

// "a; b ;c" as its trimmed entries.
QStringList entries(const QString &list)
{
    QStringList out;
    for (const QString &part : list.split(QLatin1Char(';')))
        out << part.trimmed();
    return out;
}

} // namespace
} // namespace dbcontrols_p

// ---- TDBFieldLink -------------------------------------------------------------------------------

TDBFieldLink::TDBFieldLink(std::function<void()> reload, std::function<void()> sourceGone)
    : FReload(std::move(reload)), FSourceGone(std::move(sourceGone))
{
}

TDBFieldLink::~TDBFieldLink()
{
    TFDataLink::Release(FLink);
}

void TDBFieldLink::SetDataSource(TFDataSource *source)
{
    TFDataLink::Release(FLink);
    FSource = source;
    if (!source) {
        FDataField.clear();
        return;
    }
    FLink = TFDataLink::Attach(
        source,
        [this](TFDataLink &link, int code, qintptr info) {
            if (code == fdeUpdateRecord) {
                if (OnUpdateRecord)
                    OnUpdateRecord();
                return;
            }
            if (code == fdeFieldWrite && info == linkInfo(&link))
                return;
            if (FReload)
                FReload();
        },
        [this](TFDataLink &) {
            // The source has let go of the link already.
            if (FLink)
                FLink->OnDataSourceDestroyed = nullptr;
            FLink.reset();
            FSource = nullptr;
            FDataField.clear();
            if (FSourceGone)
                FSourceGone();
        });
}

TFDataSet *TDBFieldLink::DataSet() const
{
    return FSource ? FSource->DataSet() : nullptr;
}

bool TDBFieldLink::Bound() const
{
    const TFDataSet *ds = DataSet();
    return ds && ds->Active() && !FDataField.isEmpty();
}

TFField *TDBFieldLink::Field() const
{
    if (!Bound())
        return nullptr;
    TFField *field = DataSet()->FindField(FDataField);
    if (!field)
        throw EDatabaseError(QStringLiteral("Field \"%1\" not found.").arg(FDataField));
    return field;
}

void TDBFieldLink::NotifyWritten() const
{
    if (FSource && FLink)
        FSource->NotifyLinks(fdeFieldWrite, linkInfo(FLink.get()));
}

bool TDBFieldLink::CanModify(bool readOnly) const
{
    TFDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    ds->Edit();
    return !readOnly && ds->IsEditing();
}

// ---- TDBControl ---------------------------------------------------------------------------------

TDBControl::TDBControl() : FBinding([this] { LoadFromField(); }, [this] { LoadFromField(); }) {}

void TDBControl::SetDataSource(TFDataSource *source)
{
    FBinding.SetDataSource(source);
    LoadFromField();
}

void TDBControl::SetDataField(const QString &name)
{
    FBinding.SetDataField(name);
    LoadFromField();
}

void TDBControl::userChange()
{
    if (FBinding.Loading())
        return;
    if (ReadOnly())
        LoadFromField();
    else
        SaveToField();
}

// ---- TDBEdit ------------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { userChange(); });
}

void TDBEdit::LoadFromField()
{
    QString text;
    if (TFField *field = FBinding.Field())
        text = field->GetDisplayText();
    const TDBFieldLink::LoadScope loading(FBinding);
    setText(text);
}

void TDBEdit::SaveToField()
{
    if (TFField *field = FBinding.Field()) {
        field->SetAsString(text());
        FBinding.NotifyWritten();
    }
}

bool TDBEdit::EditCanModify() const
{
    return FBinding.CanModify(isReadOnly());
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys that change the text are dropped while the data set cannot edit; moving the caret,
    // selecting and copying stay.
    const bool changes = !event->text().isEmpty() || event->key() == Qt::Key_Backspace
                         || event->key() == Qt::Key_Delete || event->matches(QKeySequence::Paste)
                         || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)
                         || event->matches(QKeySequence::Redo);
    const bool navigation = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
    if (changes && !navigation && !EditCanModify()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- TDBLabel -----------------------------------------------------------------------------------

TDBLabel::TDBLabel(QWidget *parent) : TNewLabel(parent) {}

void TDBLabel::LoadFromField()
{
    if (!FBinding.DataSource() || FBinding.DataField().isEmpty()) {
        setText(QString());
        return;
    }
    // With an inactive data set the caption stays.
    if (TFField *field = FBinding.Field())
        setText(field->GetDisplayText());
}

// ---- TDBCheckBox --------------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { userChange(); });
}

void TDBCheckBox::SetValueChecked(const QString &value)
{
    if (value.isEmpty())
        return;
    FValueChecked = value;
    LoadFromField();
}

void TDBCheckBox::SetValueUnchecked(const QString &value)
{
    if (value.isEmpty())
        return;
    FValueUnchecked = value;
    LoadFromField();
}

void TDBCheckBox::LoadFromField()
{
    bool checked = false;
    if (TFField *field = FBinding.Field())
        checked = dbcontrols_p::entries(FValueChecked).contains(field->GetDisplayText(), Qt::CaseInsensitive);
    const TDBFieldLink::LoadScope loading(FBinding);
    setChecked(checked);
}

void TDBCheckBox::SaveToField()
{
    if (TFField *field = FBinding.Field()) {
        field->SetAsString(dbcontrols_p::entries(isChecked() ? FValueChecked : FValueUnchecked).value(0));
        FBinding.NotifyWritten();
    }
}

// ---- TDBComboBox --------------------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] { userChange(); });
}

void TDBComboBox::LoadFromField()
{
    TFField *field = FBinding.Field();
    if (!field)
        return;
    const TDBFieldLink::LoadScope loading(FBinding);
    const int index = findText(field->GetDisplayText());
    setCurrentIndex(index);
    if (index < 0 && isEditable())
        setEditText(QString());
}

void TDBComboBox::SaveToField()
{
    TFField *field = FBinding.Field();
    if (!field || currentIndex() < 0)
        return;
    field->SetAsString(currentText());
    FBinding.NotifyWritten();
}

// ---- TDBLookupList ------------------------------------------------------------------------------

TDBLookupList::TDBLookupList(std::function<void(const QStringList &)> fill, std::function<void()> reload)
    : FFill(std::move(fill)), FReload(std::move(reload)), FList([this] { RebuildList(); }, [this] {
          FListField.clear();
          FKeyField.clear();
      })
{
}

void TDBLookupList::SetListSource(TFDataSource *source)
{
    FList.SetDataSource(source);
    if (!source) {
        FListField.clear();
        FKeyField.clear();
    }
    RebuildList();
}

void TDBLookupList::SetListField(const QString &name)
{
    FListField = name;
    RebuildList();
}

void TDBLookupList::RebuildList()
{
    TFDataSet *list = FList.DataSet();
    // The walk below moves the list data set, whose notifications come back here: they are
    // ignored until the list is whole.
    if (FList.Loading() || !list || !list->Active() || FListField.isEmpty()) {
        FReload();
        return;
    }
    TFField *shown = list->FindField(FListField);
    if (!shown)
        throw EDatabaseError(QStringLiteral("Field \"%1\" not found.").arg(FListField));
    TFField *key = FKeyField.isEmpty() ? nullptr : list->FindField(FKeyField);
    QStringList items, keys;
    {
        const TDBFieldLink::LoadScope walking(FList);
        for (list->First(); !list->Eof(); list->Next()) {
            items << shown->GetDisplayText();
            keys << (key ? key->GetDisplayText() : QString());
        }
        FKeys = keys;
        FFill(items);
    }
    FReload();
}

// ---- TDBLookupComboBox --------------------------------------------------------------------------

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent)
    : TDBComboBox(parent), TDBLookupList(
                               [this](const QStringList &items) {
                                   const TDBFieldLink::LoadScope loading(FBinding);
                                   clear();
                                   addItems(items);
                               },
                               [this] { LoadFromField(); })
{
}

void TDBLookupComboBox::LoadFromField()
{
    if (KeyField().isEmpty()) {
        TDBComboBox::LoadFromField();
        return;
    }
    TFField *field = FBinding.Field();
    if (!field)
        return;
    const TDBFieldLink::LoadScope loading(FBinding);
    const int index = int(Keys().indexOf(field->GetDisplayText()));
    setCurrentIndex(index);
    if (index < 0 && isEditable())
        setEditText(QString());
}

void TDBLookupComboBox::SaveToField()
{
    if (KeyField().isEmpty()) {
        TDBComboBox::SaveToField();
        return;
    }
    TFField *field = FBinding.Field();
    if (field && currentIndex() >= 0 && currentIndex() < Keys().size())
        field->SetAsString(Keys().at(currentIndex()));
    FBinding.NotifyWritten();
}

// ---- TDBListBox ---------------------------------------------------------------------------------

TDBListBox::TDBListBox(QWidget *parent) : vcl::ListBox(parent) {}

void TDBListBox::LoadFromField()
{
    TFField *field = FBinding.Field();
    if (!field)
        return;
    const TDBFieldLink::LoadScope loading(FBinding);
    const QString text = field->GetDisplayText();
    int index = -1;
    for (int i = 0; i < count() && index < 0; ++i) {
        if (line(i) == text)
            index = i;
    }
    setItemIndex(index);
}

void TDBListBox::SaveToField()
{
    TFField *field = FBinding.Field();
    const int index = itemIndex();
    if (!field || index < 0)
        return;
    field->SetAsString(line(index));
    FBinding.NotifyWritten();
}

void TDBListBox::mouseReleaseEvent(QMouseEvent *event)
{
    vcl::ListBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && itemIndex() >= 0)
        userChange();
}

void TDBListBox::keyPressEvent(QKeyEvent *event)
{
    // Choosing another item with the keys is a click too.
    const int before = itemIndex();
    vcl::ListBox::keyPressEvent(event);
    if (itemIndex() != before)
        userChange();
}

// ---- TDBLookupListBox ---------------------------------------------------------------------------

TDBLookupListBox::TDBLookupListBox(QWidget *parent)
    : TDBListBox(parent), TDBLookupList(
                              [this](const QStringList &items) {
                                  const TDBFieldLink::LoadScope loading(FBinding);
                                  clear();
                                  // In the keys' order, whatever the box's sorting.
                                  for (const QString &item : items)
                                      addItem(item);
                              },
                              [this] { LoadFromField(); })
{
}

void TDBLookupListBox::SetKeyField(const QString &name)
{
    TDBLookupList::SetKeyField(name);
    RebuildList();
}

void TDBLookupListBox::LoadFromField()
{
    if (KeyField().isEmpty()) {
        TDBListBox::LoadFromField();
        return;
    }
    TFField *field = FBinding.Field();
    if (!field)
        return;
    const TDBFieldLink::LoadScope loading(FBinding);
    setItemIndex(int(Keys().indexOf(field->GetDisplayText())));
}

void TDBLookupListBox::SaveToField()
{
    if (KeyField().isEmpty()) {
        TDBListBox::SaveToField();
        return;
    }
    TFField *field = FBinding.Field();
    const int index = itemIndex();
    if (!field || index < 0 || index >= Keys().size())
        return;
    field->SetAsString(Keys().at(index));
    FBinding.NotifyWritten();
}

// ---- TDBMemo ------------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] { textWasChanged(); });
    // A blob's text goes to the server before the data set posts or moves.
    FBinding.OnUpdateRecord = [this] {
        if (FBlobPending)
            SaveToField();
    };
}

void TDBMemo::LoadFromField()
{
    QString text;
    if (TFField *field = FBinding.Field()) {
        if (const auto *blob = dynamic_cast<const TFBlobField *>(field))
            text = QString::fromUtf8(blob->CachedData());
        else
            text = field->GetDisplayText();
    }
    const TDBFieldLink::LoadScope loading(FBinding);
    FBlobPending = false;
    setPlainText(text);
}

void TDBMemo::SaveToField()
{
    TFField *field = FBinding.Field();
    if (!field)
        return;
    if (auto *blob = dynamic_cast<TFBlobField *>(field)) {
        FBlobPending = false;
        blob->SaveToServer(toPlainText().toUtf8());
    } else {
        field->SetAsString(toPlainText());
    }
    FBinding.NotifyWritten();
}

void TDBMemo::textWasChanged()
{
    if (FBinding.Loading())
        return;
    if (isReadOnly()) {
        LoadFromField();
        return;
    }
    TFField *field = FBinding.Field();
    if (dynamic_cast<TFBlobField *>(field))
        FBlobPending = true;
    else
        SaveToField();
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    if (FBlobPending)
        SaveToField();
    QPlainTextEdit::focusOutEvent(event);
}

// ---- TDBNumberEdit ------------------------------------------------------------------------------

TDBNumberEdit::TDBNumberEdit(QWidget *parent) : vcl::CalcEdit(parent)
{
    // After the edit has read its value from what was typed.
    connect(this, &QLineEdit::textEdited, this, [this] { userChange(); });
}

void TDBNumberEdit::LoadFromField()
{
    TFField *field = FBinding.Field();
    if (!field)
        return;
    const TDBFieldLink::LoadScope loading(FBinding);
    setValue(field->GetAsInteger());
}

void TDBNumberEdit::SaveToField()
{
    if (TFField *field = FBinding.Field()) {
        field->SetAsInteger(int(std::nearbyint(value())));
        FBinding.NotifyWritten();
    }
}

// ---- TDBDateEdit --------------------------------------------------------------------------------

TDBDateEdit::TDBDateEdit(QWidget *parent) : vcl::DateEdit(parent)
{
    // After the edit has read its date from what was typed.
    connect(this, &QLineEdit::textEdited, this, [this] { userChange(); });
}

void TDBDateEdit::LoadFromField()
{
    TFField *field = FBinding.Field();
    if (!field)
        return;
    const TDBFieldLink::LoadScope loading(FBinding);
    setDate(field->GetAsString().isEmpty() ? 0.0 : field->GetAsDateTime());
}

void TDBDateEdit::SaveToField()
{
    if (TFField *field = FBinding.Field()) {
        // The empty date is no day: it is stored as no value.
        if (date() == 0.0)
            field->SetAsString(QString());
        else
            field->SetAsDateTime(date());
        FBinding.NotifyWritten();
    }
}

// ---- TDBRadioGroup ------------------------------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(QWidget *parent) : vcl::RadioGroup(parent)
{
    connect(this, &vcl::RadioGroup::itemClicked, this, [this] { userChange(); });
}

void TDBRadioGroup::SetValues(const QStringList &values)
{
    FValues = values;
    LoadFromField();
}

void TDBRadioGroup::LoadFromField()
{
    TFField *field = FBinding.Field();
    if (!field)
        return;
    const TDBFieldLink::LoadScope loading(FBinding);
    setItemIndex(FValues.indexOf(field->GetDisplayText()));
}

void TDBRadioGroup::SaveToField()
{
    TFField *field = FBinding.Field();
    const int index = itemIndex();
    if (!field || index < 0 || index >= FValues.size())
        return;
    field->SetAsString(FValues.at(index));
    FBinding.NotifyWritten();
}

// ---- TDBImage -----------------------------------------------------------------------------------

TDBImage::TDBImage(QWidget *parent) : vcl::ImageBox(parent)
{
    // A held-back picture goes to the server before the data set posts or moves.
    FBinding.OnUpdateRecord = [this] {
        if (FPicturePending)
            SaveToField();
    };
}

void TDBImage::PictureChanged()
{
    // Drawing on the picture changes it stroke by stroke: the bitmap is written once, when the
    // record is posted or left. A read-only image is given its field's picture again at its next
    // reload (reloading here would replace the picture while it is being drawn on).
    if (FBinding.Loading() || ReadOnly())
        return;
    FPicturePending = true;
}

void TDBImage::LoadFromField()
{
    const TDBFieldLink::LoadScope loading(FBinding);
    FPicturePending = false;
    QImage loaded;
    setPicture(loaded);
    TFField *field = FBinding.Field();
    if (field) {
        const auto *blob = dynamic_cast<const TFBlobField *>(field);
        if (!blob) {
            if (OnPictureLoaded)
                OnPictureLoaded(loaded);
            throw EDatabaseError(QStringLiteral("Field \"%1\" holds no picture").arg(FBinding.DataField()));
        }
        loaded = QImage::fromData(blob->CachedData());
        setPicture(loaded);
    }
    if (OnPictureLoaded)
        OnPictureLoaded(loaded);
}

void TDBImage::SaveToField()
{
    TFField *field = FBinding.Field();
    if (!field)
        return;
    auto *blob = dynamic_cast<TFBlobField *>(field);
    if (!blob)
        throw EDatabaseError(QStringLiteral("Field \"%1\" holds no picture").arg(FBinding.DataField()));
    FPicturePending = false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture().save(&buffer, "BMP");
    blob->SaveToServer(bytes);
    FBinding.NotifyWritten();
}
