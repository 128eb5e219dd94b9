#pragma once
// Designs read against the class registry: the checks a design must pass before the designer
// loads it, and the order and stored rules with which the designer writes a component.

#include "ide/designer/designregistry.h"
#include "platform/designer/formstream.h"

#include <QStringList>

// The problems of a design: block classes the registry does not know and property paths the
// block's class does not have ("Button1: property Foo does not exist"). The root block stands for
// the design surface whatever class it names. Empty when the design is sound.
QStringList CheckDesign(const FormObject &root);

// Puts every block's properties in the order the designer writes them (published properties in
// the registry's order, a sub-object's paths in its class's order, the defined data last) and
// drops the values the stored rules leave out: defaults, and a sub-object whose parent flag
// (ParentFont and the like) is set. Paths the class does not know keep their place after the
// known ones. The root block is read as the design surface.
void NormalizeDesign(FormObject &root);

// The class a block of the design is read as: the design surface for the root, the block's own
// class for the others; null when the registry does not know it.
const TDesignClass *DesignClassOf(const FormObject &block, bool isRoot);
