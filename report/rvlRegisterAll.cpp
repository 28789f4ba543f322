// The one place that fills the class registry at start-up. Every unit with
// storable or scriptable classes adds its registration call here.
#include "rvlClass.h"
#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlStyles.h"
#include "rvlVariables.h"

void RegisterAll() {
  TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  RegisterComponentClasses(registry);
  RegisterDataSetClasses(registry);
  RegisterVariableClasses(registry);
  RegisterStyleClasses(registry);
}

void UnregisterAll() { TrvlClassRegistry::Instance().Clear(); }
