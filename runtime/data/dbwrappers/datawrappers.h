#pragma once
// Registers every data wrapper the server may create by name: the data sets, the data source,
// the field definitions, the data-aware controls and the data grid.
void registerDataWrappers();
