#pragma once
// The form designer's part in saving a form class while no design surface is open: the design is
// read as the designer reads it (text or binary form), put in the order and with the stored
// rules the designer writes, and written back as design text; an empty design becomes the design
// of an empty form. A design surface, once there, takes this over (it also checks the form's
// event methods and may ask the user about them).

#include "ide/classmodel/classservices.h"

#include <QByteArray>

class TDesignTextHost : public IClassDesignHost {
public:
    bool PrepareDesignForSave(TCacheClass &cls) override;

    // The design text of an empty design form.
    static QByteArray EmptyDesignText();
};
