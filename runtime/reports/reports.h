#pragma once
// Registers the report wrappers (TMFReport, TMCompositeReport, TMFDesigner) for creation by name.
void registerReportWrappers();
