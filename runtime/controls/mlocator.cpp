#include "runtime/controls/mlocator.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

#include <QComboBox>

KORVEL_DEFINE_WRAPPER(TMLocator)

void TMLocator::declare(TMClassBuilder<TMLocator> &c)
{
    c.property("Grid", &TMLocator::Grid, &TMLocator::SetGrid)
        .property("Edit", &TMLocator::Edit, &TMLocator::SetEdit)
        .property("ComboBox", &TMLocator::ComboBox, &TMLocator::SetComboBox)
        .event("OnFixedCellClick")
        .event("OnChange")
        .method("UpdateLocator", [](TMLocator &w) { w.LocatorRef().UpdateLocator(); });
}

TMLocator::TMLocator(QObject *owner) : TMComponent(owner)
{
    SetWrappedObject(new vcl::TLocator(), Ownership::Owned);
}

void TMLocator::BindEvents()
{
    if (vcl::TLocator *locator = Locator()) {
        const QPointer<TMLocator> self(this);
        locator->OnFixedCellClick = [self](QObject *, int col, int row) {
            if (self)
                self->FireEvent(QStringLiteral("OnFixedCellClick"), {col, row});
        };
        locator->OnChange = [self](QObject *) {
            if (self)
                self->FireEvent(QStringLiteral("OnChange"));
        };
    }
    TMComponent::BindEvents();
}

void TMLocator::SetGrid(TMButtonGrid *value)
{
    FGrid = value;
    if (value)
        LocatorRef().SetGrid(&value->GridRef());
}

void TMLocator::SetEdit(TMEdit *value)
{
    FEdit = value;
    if (value)
        LocatorRef().SetEdit(&value->EditRef());
}

void TMLocator::SetComboBox(TMWinControl *value)
{
    if (value && !value->Wrapped<QComboBox>())
        throw EVentilException(QStringLiteral("Property ComboBox cannot hold a %1").arg(value->ClassName()));
    FComboBox = value;
    if (value)
        LocatorRef().SetComboBox(value->Wrapped<QComboBox>());
}
