#include "runtime/controls/mbars.h"
#include "runtime/controls/mbutton.h"
#include "runtime/controls/medit.h"
#include "runtime/controls/mcontrol.h"
#include "runtime/controls/sizeconstraints.h"
#include "runtime/controls/mbuttongrid.h"

#include "runtime/controls/mbuttons.h"
#include "runtime/controls/mcombobox.h"
#include "runtime/controls/mdateedit.h"
#include "runtime/controls/mdock.h"
#include "runtime/controls/mmemo.h"
#include "runtime/controls/mstatusbar.h"
#include "runtime/controls/mstdcontrols.h"
#include "runtime/controls/mtabs.h"
#include "runtime/controls/mgraphiccontrols.h"
#include "runtime/controls/mlistbox.h"
#include "runtime/controls/mlistview.h"
#include "runtime/controls/mrichedit.h"
#include "runtime/controls/mscrollbox.h"
#include "runtime/controls/mtreeview.h"

void registerControlWrappers()
{
    RegisterClasses<TMEdit, TMButton, TMSizeConstraints>();
    RegisterClasses<TMCheckBox, TMComboBox, TMGroupBox, TMMemo, TMPanel, TMRadioButton, TMRadioGroup, TMTimer,
                    TMLabel, TMBevel, TMSplitter, TMSpeedButton>();
    RegisterClasses<TMTabControl, TMPageControl, TMNoteBook, TMTabSet, TMTabSheet, TMPage>();
    RegisterClasses<TMStatusBar, TMStatusPanels, TMStatusPanel, TMGaugeAttrs>();
    RegisterClasses<TMDock, TMToolbar, TMToolbarSep>();
    RegisterClasses<TMDateEdit, TMNumberEdit>();
    registerGridWrappers();
    RegisterClasses<TMListView, TMListItem, TMListItems, TMListColumn, TMListColumns, TMIconOptions>();
    RegisterClasses<TMTreeNode, TMTreeNodes, TMTreeView>();
    RegisterClasses<TMListBox, TMCheckListBox>();
    RegisterClasses<TMScrollBar, TMTrackBar, TMProgressBar>();
    RegisterClasses<TMRichEdit, TMParaAttributes, TMTextAttributes>();
    RegisterClasses<TMPaintBox, TMImage, TMShape>();
    RegisterClasses<TMScrollBox, TMControlScrollBar>();
}
