#pragma once
// The enumerations and sets the device wrappers publish (the serial port, the embedded-object
// container), with the member names the server uses.

#include "runtime/objects/typenames.h"

// The serial port.
KORVEL_ENUM(TBaudRate, brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
            br56000, br57600, br115200, br128000, br256000)
KORVEL_ENUM(TStopBits, sbOneStopBit, sbOne5StopBits, sbTwoStopBits)
KORVEL_ENUM(TDataBits, dbFive, dbSix, dbSeven, dbEight)
KORVEL_SET(TComEvents, TComEvent, evRxChar, evTxEmpty, evRxFlag, evRing, evBreak, evCTS, evDSR, evError, evRLSD,
           evRx80Full)
KORVEL_ENUM(TSyncMethod, smThreadSync, smWindowSync, smNone)
KORVEL_ENUM(TFlowControl, fcHardware, fcSoftware, fcNone, fcCustom)
KORVEL_ENUM(TDTRFlowControl, dtrDisable, dtrEnable, dtrHandshake)
KORVEL_ENUM(TRTSFlowControl, rtsDisable, rtsEnable, rtsHandshake, rtsToggle)
KORVEL_ENUM(TParityBits, prNone, prOdd, prEven, prMark, prSpace)
KORVEL_ENUM(TOperationKind, okWrite, okRead)

// The embedded-object container.
KORVEL_ENUM(TAutoActivate, aaManual, aaGetFocus, aaDoubleClick)
KORVEL_ENUM(TSizeMode, smClip, smCenter, smScale, smStretch, smAutoSize)
KORVEL_ENUM(TObjectState, osEmpty, osLoaded, osRunning, osOpen, osInPlaceActive, osUIActive)
