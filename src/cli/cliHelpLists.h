#pragma once
// The help page's lists of actions, tab by tab, as `actions` and `man` print them.
#include "scripting/uActionObjet.h"

#include <QList>
#include <QPair>
#include <QString>

class TProgramActions;

using THelpLists = QList<QPair<QString, QList<TActionHelpTexts>>>;

// The tabs in order, each with its entries in the help page's alphabetical order.
THelpLists HelpLists(const TProgramActions& program);
