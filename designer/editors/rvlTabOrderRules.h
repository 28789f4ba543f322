#pragma once
// The plain rules of the tab-order editor: which children of a container it
// lists, how a move changes the container's child list, and how the listed
// controls are renumbered. No widgets: the tests call these directly.
#include <string>
#include <vector>

class TrvlComponent;
class TrvlDialogControl;

// The children of `container` that take the keyboard focus on a shown
// dialog page (every dialog control but the label), in child order.
std::vector<TrvlDialogControl*> TabOrderControls(const TrvlComponent& container);
// The list entry of a control: its name, ": " and what kind of control it is.
std::string TabOrderEntry(const TrvlDialogControl& control);
// Puts the children of `container` in the order of `order`; children not in
// `order` follow in their present order, entries that are no longer children
// are skipped.
void SetChildOrder(TrvlComponent& container, const std::vector<TrvlComponent*>& order);
// Exchanges two children of `container` in its child list.
void ExchangeChildren(TrvlComponent& container, TrvlComponent* a, TrvlComponent* b);
// Gives the controls the tab orders 0, 1, 2 ... in list order; they first
// pass through 1000 + position so that no two ever hold the same number.
void RenumberTabOrders(const std::vector<TrvlDialogControl*>& controls);
