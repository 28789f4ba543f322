/*
 * Changes a container's child list only through Objects() and SetParent, with no widgets involved:
 * a child is moved by detaching it and attaching it again, which appends it. ExchangeChildren
 * builds the wanted order and hands it to SetChildOrder. RenumberTabOrders writes the tab orders
 * of a control list that is already in order.
 */
#include "rvlTabOrderRules.h"

#include <algorithm>

#include "rvlClass.h"
#include "rvlDialogControls.h"

std::vector<TrvlDialogControl*> TabOrderControls(const TrvlComponent& container) {
  std::vector<TrvlDialogControl*> out;
  for (TrvlComponent* c : container.Objects())
    if (auto* control = dynamic_cast<TrvlDialogControl*>(c); control && !dynamic_cast<TrvlDialogLabel*>(c))
      out.push_back(control);
  return out;
}

std::string TabOrderEntry(const TrvlDialogControl& control) {
  return control.Name() + ": " + control.ClassDescription();
}

void SetChildOrder(TrvlComponent& container, const std::vector<TrvlComponent*>& order) {
  const std::vector<TrvlComponent*> now = container.Objects();
  std::vector<TrvlComponent*> wanted;
  // Duplicates in `order` and pointers that are no longer children are dropped here.
  for (TrvlComponent* c : order)
    if (std::find(now.begin(), now.end(), c) != now.end() && std::find(wanted.begin(), wanted.end(), c) == wanted.end())
      wanted.push_back(c);
  for (TrvlComponent* c : now)
    if (std::find(wanted.begin(), wanted.end(), c) == wanted.end()) wanted.push_back(c);
  // An order that is already right detaches nothing.
  if (wanted == now) return;
  // Taking a child out and putting it back appends it.
  for (TrvlComponent* c : wanted) {
    c->SetParent(nullptr);
    c->SetParent(&container);
  }
}

void ExchangeChildren(TrvlComponent& container, TrvlComponent* a, TrvlComponent* b) {
  std::vector<TrvlComponent*> order = container.Objects();
  auto ia = std::find(order.begin(), order.end(), a);
  auto ib = std::find(order.begin(), order.end(), b);
  // The same pointer twice, or a pointer that is not a child, leaves the order as it is.
  if (ia == order.end() || ib == order.end() || ia == ib) return;
  std::iter_swap(ia, ib);
  SetChildOrder(container, order);
}

void RenumberTabOrders(const std::vector<TrvlDialogControl*>& controls) {
  for (size_t i = 0; i < controls.size(); ++i) controls[i]->TabOrder = static_cast<int>(1000 + i);
  for (size_t i = 0; i < controls.size(); ++i) controls[i]->TabOrder = static_cast<int>(i);
}
