#pragma once
// The device wrappers of the run-time engine: automation objects (TMOleObject), the embedded-
// object container stand-in (TMOleContainer) and the serial port (TMComPort with its settings and
// TMAsync).

// Registers the device wrappers the server may name.
void registerDeviceWrappers();
