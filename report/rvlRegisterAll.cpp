// The one place that fills the class registry at start-up. Every unit with
// storable or scriptable classes adds its registration call here.
#include "rvlClass.h"
#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlScriptClasses.h"
#include "rvlViews.h"
#include "rvlDBSet.h"
#include "rvlDBTable.h"
#include "rvlDMPClass.h"
#include "rvlDialogControls.h"
#include "rvlEngineIntf.h"
#include "rvlStyles.h"
#include "rvlVariables.h"

void RegisterAll() {
  TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  RegisterComponentClasses(registry);
  RegisterViewClasses(registry);
  RegisterPageClasses(registry);
  RegisterDMPClasses(registry);
  RegisterDialogControlClasses(registry);
  RegisterBandClasses(registry);
  RegisterDataSetClasses(registry);
  RegisterDBTableClass(registry);
  RegisterVariableClasses(registry);
  RegisterStyleClasses(registry);
  RegisterReportClasses(registry);
  RegisterEngineClasses(registry);
  // Property tables are built now, while one thread runs, not on first use
  // by reports that may load on several threads.
  for (const TrvlClassInfo* cls : registry.Classes()) cls->Properties();
  RegisterReportScriptModules();
}

void UnregisterAll() {
  UnregisterReportScriptModules();
  UnregisterDMPClasses(TrvlClassRegistry::Instance());
  TrvlClassRegistry::Instance().Clear();
}
