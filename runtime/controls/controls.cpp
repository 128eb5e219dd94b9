#include "runtime/controls/mbars.h"
#include "runtime/controls/mbutton.h"
#include "runtime/controls/medit.h"
#include "runtime/controls/mcontrol.h"
#include "runtime/controls/sizeconstraints.h"
#include "runtime/controls/mgraphiccontrols.h"
#include "runtime/controls/mlistbox.h"
#include "runtime/controls/mlistview.h"
#include "runtime/controls/mrichedit.h"
#include "runtime/controls/mtreeview.h"

void registerControlWrappers()
{
    RegisterClasses<TMEdit, TMButton, TMSizeConstraints>();
    RegisterClasses<TMListView, TMListItem, TMListItems, TMListColumn, TMListColumns, TMIconOptions>();
    RegisterClasses<TMTreeNode, TMTreeNodes, TMTreeView>();
    RegisterClasses<TMListBox, TMCheckListBox>();
    RegisterClasses<TMScrollBar, TMTrackBar, TMProgressBar>();
    RegisterClasses<TMRichEdit, TMParaAttributes, TMTextAttributes>();
    RegisterClasses<TMPaintBox, TMImage, TMShape>();
}
