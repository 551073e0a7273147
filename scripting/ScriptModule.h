// The program's module "Basic Velko functions": the eight functions
// scripts call, and at its start-up every constant and class they see.
#pragma once

struct _zend_module_entry;

_zend_module_entry& ScriptModule();

// Its start-up steps, before the classes.
void RegisterScriptConstants(int module);
