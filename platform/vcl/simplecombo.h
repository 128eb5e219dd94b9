#pragma once
// The simple style of a combo box: its edit on top and its list always shown below it, as deep as
// the control leaves (a taller control shows more items). The list shows the combo's own items
// and marks its current one. A click on an item is a pick as the drop-down's would be: the item
// becomes current, its text fills the edit and the combo reports `activated` and
// `textActivated`. Typing selects the first item the text begins (case aside) and leaves the
// text as typed; text that begins no item leaves no item selected. No list drops down.
//
// Any editable QComboBox can take the style; it is given back the way it was when the style goes.

class QComboBox;
class QListView;

namespace vcl {

// Turns the simple style on or off; the combo must be editable while it is on.
void setComboSimple(QComboBox *combo, bool simple);
bool comboIsSimple(const QComboBox *combo);
// The list of a simple combo; null for other combos.
QListView *simpleComboList(const QComboBox *combo);
// How high the edit of a simple combo is, at most the combo's height.
int simpleComboEditHeight(const QComboBox *combo);

} // namespace vcl
