/*
 * Only forwards the parent; KHelpContext over QTreeWidget does the work.
 */
#include "controls/Klistview.h"

TKListView::TKListView(QWidget *parent) : KHelpContext<QTreeWidget, true>(parent) {}
